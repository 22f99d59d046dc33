// Which bank a tool's song plays from.
#pragma once

#include <memory>
#include <string>

#include "synth/bank/CheckedBank.h"

namespace data {

// The bank a tool reads: the file given with --bank when `path` is not
// empty, else VELL_BANK's file when that is set, else the built-in bank.
// Null, with a message naming the file and where it was named, when that
// bank is not usable: a tool refuses to run on it.
std::unique_ptr<synth::bank::CheckedBank> OpenToolBank(const std::string& path, std::string& error);

}  // namespace data
