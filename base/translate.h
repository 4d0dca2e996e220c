// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Translation of every user-visible text. Texts in the code are English; catalogues
// are gettext files "locale/<language>/LC_MESSAGES/default.mo" below the program's
// folder, domain "default", language from the user's system (LANGUAGE/LC_ALL/LANG).
namespace kv {

// Binds the domain to "<programDir>/locale". Call once at start-up, after
// setlocale(LC_ALL, ""). Translation stays off (texts come back unchanged) when the
// catalogue for the user's language declares a charset other than UTF-8.
void InitTranslation(const std::string& programDir);
// The folder of the running executable (from /proc/self/exe).
std::string ProgramDir();
bool TranslationActive();
// Non-empty when InitTranslation found a catalogue for the user's language that is not
// UTF-8 and so switched translation off; the window shows it in a "Localization problem"
// message (texts stay English).
std::string TranslationProblem();
const char* Translate(const char* msgid);

}  // namespace kv

// The translation helper used around every user-visible text.
#ifndef _
#define _(s) (::kv::Translate(s))
#endif
