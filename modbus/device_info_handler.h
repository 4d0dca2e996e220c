// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

#include <memory>

#include "model/device_info.h"
#include "modbus/modbus_item_handler.h"

namespace kv {

// Reads the register that names the application running on the controller.
class TDeviceTypeHandler : public TModbusItemHandler {
 public:
  explicit TDeviceTypeHandler(TModbusConnectionHandler* mbHandler);
  int DeviceTypeID() const { return FDeviceType->DeviceTypeID(); }
  void ClearDeviceTypeID() { FDeviceType->ClearDeviceTypeID(); }
  void DownloadDeviceType() { ReadValueFromDevice(0); }
  TModBusDeviceType* DeviceType() const { return FDeviceType.get(); }

 private:
  std::unique_ptr<TModBusDeviceType> FDeviceType;
};

// Reads an information block and turns it into the lines of the information grid.
class TDeviceInfoHandler : public TModbusItemHandler {
 public:
  TDeviceInfoHandler(std::unique_ptr<TModBusDeviceInfoList> list, TModbusConnectionHandler* mbHandler);
  QString SWVersion() const { return FDevInfoList->SWVersion(); }
  QString HWVersion() const { return FDevInfoList->HWVersion(); }
  QString SerialNumber() const { return FDevInfoList->SerialNumber(); }
  QString CodeNumber() const { return FDevInfoList->CodeNumber(); }
  int MajorVer() const { return FDevInfoList->MajorVer(); }
  int MinorVer() const { return FDevInfoList->MinorVer(); }
  TModBusDeviceInfoList* DevInfoList() const { return FDevInfoList.get(); }
  // Two parallel lists: translated headers and their values.
  virtual void FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const;

 protected:
  std::unique_ptr<TModBusDeviceInfoList> FDevInfoList;
};

class TWPXControllerInfoHandler : public TDeviceInfoHandler {
 public:
  explicit TWPXControllerInfoHandler(TModbusConnectionHandler* mbHandler);
};

class TQVAInfoHandler : public TDeviceInfoHandler {
 public:
  explicit TQVAInfoHandler(TModbusConnectionHandler* mbHandler);
  TModBusQVAInfoList* QVAInfo() const { return static_cast<TModBusQVAInfoList*>(FDevInfoList.get()); }
  // Adds the production date when the serial number block holds a valid one.
  void FillInfoToLists(QStringList& headers, QStringList& values, int deviceTypeID) const override;
};

}  // namespace kv
