// Bank waves read straight from a bank file at the song's byte offsets.
#pragma once

#include <string>

#include "synth/klyMachine.h"

namespace synth {

class FileBankWaveReader final : public BankWaveReader {
 public:
  explicit FileBankWaveReader(std::string path) : path_(std::move(path)) {}
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override;

 private:
  std::string path_;
};

}  // namespace synth
