// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/rdc210_page_factory.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/translate_qt.h"

namespace kv {

namespace {

// Until a kind has a page of its own it shows only its caption.
class TFrameRDC210EmptyPage : public TFrameRDC210Page {
 public:
  TFrameRDC210EmptyPage(const QString& caption, QWidget* parent) : TFrameRDC210Page(parent), FCaption(caption) {}
  void SetupControls() override {
    if (Content()->layout()) return;
    auto* lay = new QVBoxLayout(Content());
    lay->addWidget(new QLabel(FCaption, Content()));
    lay->addStretch(1);
  }

 private:
  QString FCaption;
};

}  // namespace

QString RDC210PageCaption(TRDC210PageKind kind) {
  switch (kind) {
    case TRDC210PageKind::QuickSetup: return TrQ("Quick setup");
    case TRDC210PageKind::Actions: return TrQ("Actions");
    case TRDC210PageKind::EvaporatorControl: return TrQ("Evaporator control");
    case TRDC210PageKind::AirTemperatureControl: return TrQ("Air temperature control");
    case TRDC210PageKind::DefrostOptions: return TrQ("Defrost options");
    case TRDC210PageKind::DefrostStart: return TrQ("Defrost start");
    case TRDC210PageKind::DefrostStop: return TrQ("Defrost stop");
    case TRDC210PageKind::DefrostSequence: return TrQ("Defrost sequence");
    case TRDC210PageKind::FanControl: return TrQ("Fan control");
    case TRDC210PageKind::AlarmSettings: return TrQ("Alarm settings");
    case TRDC210PageKind::Miscellaneous: return TrQ("Miscellaneous");
    case TRDC210PageKind::EmergencyCooling: return TrQ("Emergency cooling");
    case TRDC210PageKind::ExternalReference: return TrQ("External reference");
    case TRDC210PageKind::System: return TrQ("System");
  }
  return {};
}

TFrameRDC210Page* CreateRDC210Page(TRDC210PageKind kind, QWidget* parent) {
  return new TFrameRDC210EmptyPage(RDC210PageCaption(kind), parent);
}

}  // namespace kv
