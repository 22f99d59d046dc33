#include "synth/machines/klyPlugGsmSampler.h"

#include <algorithm>
#include <cstring>

namespace synth {

namespace {

// Decodes every entry into `slots`; returns the problems met on the way.
std::vector<std::string> LoadSlots(const GsmSampleList& list, GsmSamplerVoice::Slots& slots) {
  std::vector<std::string> problems = list.problems;
  std::array<int, GsmSamplerVoice::kSlotCount> uses = {};
  for (const GsmSampleEntry& e : list.entries)
    if (e.slot < slots.size()) ++uses[e.slot];
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const GsmSampleEntry& e = list.entries[i];
    if (e.slot >= slots.size()) {
      problems.push_back(GsmSampleEntryName(i, e.slot) + ": slot number is 10 or more; entry skipped");
      continue;
    }
    if (uses[e.slot] > 1) {
      // Which entry was meant is unknowable; neither plays.
      problems.push_back(GsmSampleEntryName(i, e.slot) + ": slot is named by more than one entry; slot left silent");
      slots[e.slot].Clear();
      continue;
    }
    const std::string why = slots[e.slot].Load(e.format, e.data, e.size, e.decodedSamples);
    if (!why.empty()) problems.push_back(GsmSampleEntryName(i, e.slot) + ": " + why);
  }
  return problems;
}

}  // namespace

std::vector<std::string> ListGsmSampleProblems(const uint8_t* body, size_t available) {
  GsmSamplerVoice::Slots scratch;
  return LoadSlots(ReadGsmSampleList(body, available), scratch);
}

std::vector<std::string> ListGsmSampleProblems(const MachineBlock& block) {
  GsmSamplerVoice::Slots scratch;
  return LoadSlots(block.samples, scratch);
}

klyPlugGsmSampler::klyPlugGsmSampler(const MachineBlock& block)
    : klyMachine(block), columns_(std::clamp(block.noteColumns, 0, kMaxColumns)) {
  for (GsmSamplerVoice& voice : voices_) voice = GsmSamplerVoice(&slots_, &notes_);
  problems_ = LoadSlots(block.samples, slots_);
}

void klyPlugGsmSampler::AdvanceRow() {
  const uint8_t* row = TakeNextRow();
  if (!row) return;
  // Every row replaces all five bytes of every column: 255 keeps nothing here.
  for (int c = 0; c < columns_; ++c)
    std::memcpy(columnState_[c].data(), row + GsmSamplerVoice::kColumnBytes * c, GsmSamplerVoice::kColumnBytes);
  for (int c = 0; c < columns_; ++c) {
    uint8_t* column = columnState_[c].data();
    const int a = 2 * c;
    const int b = a + 1;
    const uint8_t note = column[GsmSamplerVoice::kNote];
    if (note == kNoNote) continue;
    if (note == kNoteOff) {
      if (flaggedActive_[a]) voices_[a].SetNote(column);
      if (flaggedActive_[b]) voices_[b].SetNote(column);
      continue;
    }
    const int target = flaggedActive_[a] ? b : a;
    voices_[target].SetNote(column);
    flaggedActive_[target] = true;
    column[GsmSamplerVoice::kNote] = kNoNote;
  }
}

int32_t klyPlugGsmSampler::Process(float* buffer, int32_t frames, float level) {
  std::memset(buffer, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  // A voice that was started counts as output for this block even when its
  // slot turns out to be empty: the mixer routes the block (zeros) onward
  // and its destinations run, as they would for any sounding note.
  int32_t produced = 0;
  for (int i = 0; i < 2 * columns_; ++i) {
    if (voices_[i].Playing() && flaggedActive_[i]) {
      voices_[i].Render(buffer, frames, level);
      produced = 1;
    }
    flaggedActive_[i] = voices_[i].Playing();
  }
  return produced;
}

}  // namespace synth
