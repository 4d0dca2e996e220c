// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/device_info_handler.h"

#include <QLocale>

#include "base/translate.h"

namespace kv {

TDeviceTypeHandler::TDeviceTypeHandler(TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler), FDeviceType(std::make_unique<TModBusDeviceType>()) {
  FItemList = FDeviceType.get();
}

TDeviceInfoHandler::TDeviceInfoHandler(std::unique_ptr<TModBusDeviceInfoList> list,
                                       TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler), FDevInfoList(std::move(list)) {
  FItemList = FDevInfoList.get();
}

void TDeviceInfoHandler::FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const {
  headers << QString::fromUtf8(_("Software version")) << QString::fromUtf8(_("Hardware version"))
          << QString::fromUtf8(_("Serial number"));
  values << SWVersion() << HWVersion() << SerialNumber();
  const QString code = CodeNumber();
  if (!code.isEmpty()) {
    headers << QString::fromUtf8(_("Code number"));
    values << code;
  }
  if (deviceTypeID > 0) {
    headers << QString::fromUtf8(_("Device type"));
    values << TModBusDeviceType::DeviceTypeName(deviceTypeID);
  }
}

TWPXControllerInfoHandler::TWPXControllerInfoHandler(TModbusConnectionHandler* mbHandler)
    : TDeviceInfoHandler(std::make_unique<TModBusWPXControllerInfoList>(), mbHandler) {}

TQVAInfoHandler::TQVAInfoHandler(TModbusConnectionHandler* mbHandler)
    : TDeviceInfoHandler(std::make_unique<TModBusQVAInfoList>(), mbHandler) {}

void TQVAInfoHandler::FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const {
  TDeviceInfoHandler::FillInfoToLists(headers, values, deviceTypeID);
  QVAInfo()->SerialNumber();  // decodes the production date
  if (QVAInfo()->ProductionDate() > 0) {
    headers << QString::fromUtf8(_("Production date"));
    values << QLocale().toString(QVAInfo()->ProductionQDate(), QLocale::ShortFormat);
  }
}

}  // namespace kv
