// Linking vell_gsm is all a program does to give the synthesizer's GSM
// sampler its codec: this object is always linked (vell_gsm is an object
// library) and installs the decoder before main, so before any song loads.
#include "synth/gsm/GsmWav49Decoder.h"
#include "synth/machines/GsmSampleSlot.h"

namespace {

const bool installed = [] {
  synth::InstallGsmDecoder(&synth::gsm::DecodeGsmWav49);
  return true;
}();

}  // namespace
