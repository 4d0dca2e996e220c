// SPDX-License-Identifier: GPL-3.0-or-later
// Lintrace: renders the wiring diagram that "PDFCreation.ini" in its own folder asks
// for. Success is recorded in that file; the exit code is always 0.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "base/translate.h"
#include "diagram/render/diagram_errors.h"
#include "diagram/render/electrical_diagram_page.h"

int main() {
  auto say = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  try {
    kv::TElectricalDiagramPageList pages(say);
    pages.CreatePDFFromConfigFile(kv::ProgramDir() + "/PDFCreation.ini");
  } catch (const kv::EDiagramError& e) {
    say(std::string(e.ClassName()) + ": " + e.what());
  } catch (const std::bad_alloc& e) {
    say(std::string("EOutOfMemory: ") + e.what());
  } catch (const std::exception& e) {
    say(std::string("Exception: ") + e.what());
  }
  return 0;
}
