// The program's wave bank: the bank file named by the environment setting
// VELL_BANK, or else the bank built into the program. Sampled machines read
// raw waves from it at byte offsets written in the song.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/bank/BankReader.h"
#include "platform/bank/DlsIndex.h"

namespace platform {

// The bank compiled into the program.
std::span<const uint8_t> EmbeddedBank();

// VELL_BANK's file when the setting is present and not empty (closed,
// with its error, when that file cannot be opened), the built-in bank
// otherwise.
BankReader OpenProgramBank();

// Reads the u32 byte count at `offset` and count / 2 signed 16-bit
// little-endian samples behind it. Fails, leaving `samples` empty, when
// the bank is closed or the count runs past the bank's end.
bool LoadBankWave(const BankReader& bank, uint32_t offset, std::vector<int16_t>& samples);

// The same from the program's bank. When VELL_BANK's file is not a usable
// bank, that is said once on stderr and the built-in bank is used; a wave
// the song names but VELL_BANK's bank lacks is reported with its offset and
// that instrument stays silent.
bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples);

}  // namespace platform
