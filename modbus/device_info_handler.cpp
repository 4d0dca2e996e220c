// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/device_info_handler.h"
#include "model/translate_qt.h"

#include <QLocale>

#include "base/translate.h"

namespace kv {

// The handler owns the type list. FItemList is only a raw view of it for the base class and stays
// valid as long as FDeviceType lives.
TDeviceTypeHandler::TDeviceTypeHandler(TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler), FDeviceType(std::make_unique<TModBusDeviceType>()) {
  FItemList = FDeviceType.get();
}

// Takes ownership of the given list and shows it to the base class through FItemList.
TDeviceInfoHandler::TDeviceInfoHandler(std::unique_ptr<TModBusDeviceInfoList> list,
                                       TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler), FDevInfoList(std::move(list)) {
  FItemList = FDevInfoList.get();
}

// Headers and values are appended in step, so index i of one matches index i of the other. The
// code number row appears only when the code is non-empty, and the device type row only when the
// id is above 0.
void TDeviceInfoHandler::FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const {
  headers << TrQ("Software version") << TrQ("Hardware version")
          << TrQ("Serial number");
  values << SWVersion() << HWVersion() << SerialNumber();
  const QString code = CodeNumber();
  if (!code.isEmpty()) {
    headers << TrQ("Code number");
    values << code;
  }
  if (deviceTypeID > 0) {
    headers << TrQ("Device type");
    values << TModBusDeviceType::DeviceTypeName(deviceTypeID);
  }
}

TWPXControllerInfoHandler::TWPXControllerInfoHandler(TModbusConnectionHandler* mbHandler)
    : TDeviceInfoHandler(std::make_unique<TModBusWPXControllerInfoList>(), mbHandler) {}

TQVAInfoHandler::TQVAInfoHandler(TModbusConnectionHandler* mbHandler)
    : TDeviceInfoHandler(std::make_unique<TModBusQVAInfoList>(), mbHandler) {}

// Base rows come first and the production date is appended last.
void TQVAInfoHandler::FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const {
  TDeviceInfoHandler::FillInfoToLists(headers, values, deviceTypeID);
  QVAInfo()->SerialNumber();  // decodes the production date
  // Zero or less counts as no date. The date is shown in the user's short locale format.
  if (QVAInfo()->ProductionDate() > 0) {
    headers << TrQ("Production date");
    values << QLocale().toString(QVAInfo()->ProductionQDate(), QLocale::ShortFormat);
  }
}

}  // namespace kv
