// SPDX-License-Identifier: GPL-3.0-or-later
// Lintrace: renders the wiring diagram that a request file asks for: the file named by
// its one optional argument, else "PDFCreation.ini" in its own folder. Success is
// recorded in that file; the exit code is always 0.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "base/translate.h"
#include "diagram/render/diagram_errors.h"
#include "diagram/render/electrical_diagram_page.h"

int main(int argc, char** argv) {
  auto say = [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  if (argc > 2) {
    say("Usage: lintrace [REQUEST-FILE]");
    return 0;
  }
  // The main program hands each run a request of its own, so that several runs at once,
  // and an installed (read-only) program folder, work.
  const std::string request = argc == 2 ? std::string(argv[1]) : kv::ProgramDir() + "/PDFCreation.ini";
  try {
    kv::TElectricalDiagramPageList pages(say);
    pages.CreatePDFFromConfigFile(request);
  } catch (const kv::EDiagramError& e) {
    say(std::string(e.ClassName()) + ": " + e.what());
  } catch (const std::bad_alloc& e) {
    say(std::string("EOutOfMemory: ") + e.what());
  } catch (const std::exception& e) {
    say(std::string("Exception: ") + e.what());
  }
  return 0;
}
