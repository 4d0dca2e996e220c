// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter page of the evaporator controller hosted as the device frame hosts it:
// settings read from a simulated controller over loopback TCP, the page's controls bound
// to the description's parameter handler, its events answered the way the frame answers
// them.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <memory>

#include "base/ini_file.h"
#include "devices/device_properties.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/parameter_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "screens/rdc210/pages/rdc210_grouped_page.h"
#include "screens/rdc210/pages/rdc210_page_factory.h"
#include "tests/support/test_support.h"
#include "tests/support/loopback_link.h"
#include "units/unit_controller.h"
#include "widgets/parameter_control_adapters.h"

namespace kv::test {

class TPageHost {
 public:
  TDevSim Sim;
  TModbusConnectionHandler Handler;
  std::unique_ptr<TDeviceLink> Link;
  std::unique_ptr<TDeviceProperties> Device;
  QWidget Window;
  QStringList Messages;
  QList<QList<int>> Executed;
  QList<int> ManualActions;
  std::function<bool(int row)> RowEnabled;

  TPageHost() {
    // The program's unit controller, as the main window has it: temperatures in °C.
    if (!MainUnitController()) {
      CreateMainUnitController();
      SetTemperatureUnit(true);
      FOwnUnits = true;
    }
  }
  ~TPageHost() {
    Window.hide();
    if (FOwnUnits) DestroyMainUnitController();
    SetCurrentDeviceVersion(FBefore);
  }

  // Starts the simulator, identifies it and reads every setting into a description.
  void Start(TDeviceType type, const char* version = "2.05") {
    QString err;
    const char* family = type == dtRDC260 ? "rdc260" : "rdc210";
    ASSERT_TRUE(Sim.Start({"--tcp", "127.0.0.1:0", "--family", family, "--version", version, "--freeze", "--log", Sim.LogFile()}, 1, &err))
        << err.toStdString();
    test::UseLoopbackTcp(Handler, Sim.TcpPort());
    Link = std::make_unique<TDeviceLink>(Handler);
    Link->FTcp = true;
    Link->FAddress = 0x7F000001u;
    Link->FTcpPort = Sim.TcpPort();
    Link->Connect();
    ASSERT_EQ(IdentifyForTransfer(*Link, type).Family, type);
    Device = type == dtRDC260 ? std::unique_ptr<TDeviceProperties>(TDeviceProperties::Create<TRDC260Properties>())
                              : std::unique_ptr<TDeviceProperties>(TDeviceProperties::Create<TRDC210Properties>());
    Device->SetMBHandler(&Handler);
    const QStringList errors = ReadSettings(*Device, *Link);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    Window.resize(1100, 760);
  }

  TParameterHandler* Params() const { return Device->ParamHandler(); }
  TModbusParameter* Param(int row) const { return Params()->Param(row); }
  // Sets rows in the description and shows them on every bound control, as after a read.
  void SetRows(const QList<QPair<int, double>>& values) {
    for (const auto& v : values) Param(v.first)->FValue = float(v.second);
    Params()->UpdateUIValuesFromValues();
    for (TFrameRDC210Page* p : FPages) {
      p->SetUIValuesFromParams();
      p->UpdateUIVisibility();
    }
  }

  // A page of that kind, built and shown.
  template <class T = TFrameRDC210GroupedPage>
  T* Open(TRDC210PageKind kind) {
    TFrameRDC210Page* page = CreateRDC210Page(kind, &Window);
    TParameterHandler* h = Params();
    page->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
      Messages << msg;
      return QMessageBox::Yes;
    };
    page->OnAddParamControl = [h](int index, const TParameterControls& main, const TParameterControls& others) {
      h->SetUIControls(index, main, others);
    };
    page->OnUIEditExit = [this, h](IParameterControl* c) {
      h->UpdateValueFromUIValueEdit(c);
      AfterChange();
    };
    page->OnUIControlChange = [this, h](IParameterControl* c) {
      h->UpdateValueFromUIValueEnum(c);
      AfterChange();
    };
    page->OnParamChangedManually = [this](TFrameParameters*) { AfterChange(); };
    page->OnManualActionClick = [this, h](IParameterControl* c) {
      ManualActions << c->Tag();
      h->ExecuteManualAction(c);
    };
    page->OnExecuteActions = [this, h](const QList<int>& rows) {
      Executed << rows;
      TLabelList labels;
      for (int r : rows) labels.push_back(r);
      h->ExecuteManualActions(labels);
    };
    page->OnSetBoolRow = [this](int row, bool value) { Param(row)->SetBoolVal(value); };
    page->OnIsRowEnabled = [this](int row) {
      return RowEnabled ? RowEnabled(row) : Param(row)->Visible(Params()->Params());
    };
    page->OnFactoryReset = [this](TFrameRDC210Page* sender) {
      for (TFrameRDC210Page* p : FPages)
        if (p != sender) p->SetUIValuesFromParams();
    };
    page->SetDeviceName(QStringLiteral("RDC 210"));
    page->SetDeviceProperties(Device.get());
    page->SetupControls();
    page->SetReadWriteEnabled(true);
    page->ConnectionChanged(true);
    FPages << page;
    h->UpdateUIValuesFromValues();
    page->SetUIValuesFromParams();
    page->UpdateUIVisibility();
    page->setGeometry(Window.rect());
    Window.show();
    page->show();
    page->raise();
    QApplication::processEvents();
    return static_cast<T*>(page);
  }

  // Waits until every queued Modbus request has been answered.
  bool WaitForTransactions() {
    return PumpUntil([this] { return Handler.CountPendingTransactions() == 0; }, 5000);
  }
  // Whether the simulator saw a write to a register.
  bool SawWriteTo(int reg) const {
    for (const QString& r : Sim.Requests())
      if ((r.contains(QLatin1String("fc=6")) || r.contains(QLatin1String("fc=16"))) &&
          r.contains(QStringLiteral("start=%1 ").arg(reg)))
        return true;
    return false;
  }

 private:
  // What the frame does after a change of a row: every page follows.
  void AfterChange() {
    for (TFrameRDC210Page* p : FPages) {
      p->UpdateUIVisibility();
      p->UpdateDefrostSequence();
    }
  }

  TDeviceVersion FBefore = CurrentDeviceVersion();
  bool FOwnUnits = false;
  QList<TFrameRDC210Page*> FPages;
};

}  // namespace kv::test
