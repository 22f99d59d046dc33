// A short song in which every machine type plays from the first rows, and
// a bank that gives every offset the same sine wave, so sampled machines
// sound too.
#pragma once

#include <cmath>
#include <vector>

#include "synth/klyMachine.h"

namespace synth_test {

inline const char* kEveryMachineSong = R"(
# Every machine type, sounding from the first rows: each instrument feeds a
# chain of effects into the master bus.
tempo 126
rows-per-beat 4
length 32
order 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 0
connect 1 2 255
connect 2 0 200
connect 3 4 255
connect 4 5 255
connect 5 0 200
connect 6 7 255
connect 7 0 200
connect 8 9 255
connect 9 10 255
connect 10 11 255
connect 11 0 200
connect 12 13 255
connect 13 14 255
connect 14 15 255
connect 15 16 255
connect 15 0 20
connect 16 0 20

machine 0 master
  - 4 126
end
pattern drum-beat
  - - - - - - - - - - - - - - 200 150 100
  - - - - - - - - - - - - - - - - -  x3
end
machine 1 drum-synth start 0 end 65535
  10 40 40 0 60 0 60 128 40 0 60 0 30 0 200 200 200
  - - - - - - - - - - - - - - - - -  x3
  use drum-beat x7
end
machine 2 clipper
  100 200
end
pattern saw-synth-phrase
  - - - - - - - - - - - - - C-4
  - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - off
  - - - - - - - - - - - - - E-4
  - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - off
  - - - - - - - - - - - - - G-4
  - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - off
  - - - - - - - - - - - - - C-5
  - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - off
end
machine 3 saw-synth start 0 end 65535 columns 1
  128 100 128 60 20 60 100 40 128 128 64 64 128 ...
  - - - - - - - - - - - - - ...  x3
  use saw-synth-phrase x2
end
machine 4 filter
  1 180 60
end
machine 5 compressor
  128 128 128
end
pattern gsm-beat
  C-4 0 100 0 0
  0 0 0 0 0  x3
end
machine 6 gsm-sampler start 0 end 65535 columns 1
  sample 0 count 320 format 3100010044ac0000fd2200004100000002004001
  bytes 0b30557a9fc4e90e33587da2c7ec11365b80a5caef14395e83a8cdf2173c6186abd0f51a3f6489aed3f81d42678cb1d6fb20456a8fb4d9fe23486d92b7dc01264b
  C-4 0 100 0 0
  0 0 0 0 0  x3
  use gsm-beat x7
end
machine 7 foldback
  60 128 128
end
pattern wave-synth-phrase
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - C-4
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - off
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - E-4
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - off
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - G-4
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - off
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - C-5
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - ...  x2
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - off
end
machine 8 wave-synth start 0 end 65535 columns 1
  3 2 200 128 3 90 140 0 0 128 80 1 150 40 2 30 160 20 40 1 40 100 10 30 160 40 128 0 128 ...
  - - - - - - - - - - - - - - - - - - - - - - - - - - - - - ...  x3
  use wave-synth-phrase x2
end
machine 9 chorus
  1 128 128
end
machine 10 equalizer
  128 128 128 128 128 128 128 128 128
end
machine 11 delay
  254 254 90 90 77 100 0 0 100 110
end
pattern granular-phrase
  - - - - - - - - - - - - - - - - - C-4 C-4
  - - - - - - - - - - - - - - - - - ... ...  x2
  - - - - - - - - - - - - - - - - - off off
  - - - - - - - - - - - - - - - - - E-4 E-4
  - - - - - - - - - - - - - - - - - ... ...  x2
  - - - - - - - - - - - - - - - - - off off
  - - - - - - - - - - - - - - - - - G-4 G-4
  - - - - - - - - - - - - - - - - - ... ...  x2
  - - - - - - - - - - - - - - - - - off off
  - - - - - - - - - - - - - - - - - C-5 C-5
  - - - - - - - - - - - - - - - - - ... ...  x2
  - - - - - - - - - - - - - - - - - off off
end
machine 12 granular start 0 end 65535 columns 2
  header flags 1 root 60 bank 0 loop-start 100 loop-end 20000
  20 128 40 200 50 100 40 60 60 200 60 60 20 20 200 100 80 ... ...
  - - - - - - - - - - - - - - - - - ... ...  x3
  use granular-phrase x2
end
machine 13 stutter
  0 0 0 0 0 0 0 0
end
machine 14 ensemble
  128 128 128 128 128 128 128 128
end
machine 15 reverb
  200 128 128 128 128
end
machine 16 freeverb
  200 100 200 80 128
end
)";

class SineBank : public synth::BankWaveReader {
 public:
  bool ReadWave(uint32_t, std::vector<int16_t>& samples) const override {
    samples.resize(44100);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(12000 * std::sin(double(i) * 0.05));
    return true;
  }
};

}  // namespace synth_test
