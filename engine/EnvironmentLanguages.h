#pragma once
// The languages the environment asks for, in the order the C library's own lookup takes
// them: each entry of LANGUAGE ("de:en"), then the first of LC_ALL, LC_MESSAGES and LANG
// that is set. Names are cut to their language ("de_AT.UTF-8@euro" gives "de"); "C" and
// "POSIX" mean English. Read from the environment as it is now; any thread.

#include <string>
#include <vector>

namespace engine {

/// The language codes asked for, most wanted first, without repeats; empty when none is set.
std::vector<std::string> environmentLanguages();
/// The language part of a locale name: lower case, up to '_', '.', '@' or '-'; "en" for
/// "C" and "POSIX"; empty for a name that holds no language.
std::string languageOfLocale(const std::string& locale);

}  // namespace engine
