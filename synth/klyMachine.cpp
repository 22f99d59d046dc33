/*
 * Rearranges a machine's column-major track into rows, hands them out one by one through a cursor,
 * and merges each into the current values, reporting what was written as a bit mask.
 */
#include "synth/klyMachine.h"

namespace synth {

ParameterTrack::ParameterTrack(const uint8_t* columnMajor, int32_t rows, int32_t paramsPerRow)
    : cells_(size_t(rows > 0 ? rows : 0) * size_t(paramsPerRow > 0 ? paramsPerRow : 0)),
      rows_(rows > 0 ? rows : 0),
      paramsPerRow_(paramsPerRow > 0 ? paramsPerRow : 0) {
  // With 4 rows of 3 parameters, parameter 2 of row 1 moves from byte 1 + 2 * 4 = 9 to cell 1 * 3
  // + 2 = 5.
  for (int32_t i = 0; i < rows_; ++i)
    for (int32_t j = 0; j < paramsPerRow_; ++j)
      cells_[size_t(i) * paramsPerRow_ + j] = columnMajor[size_t(i) + size_t(j) * rows_];
}

klyMachine::klyMachine(const MachineBlock& block)
    : rowCount_(block.trackRows), track_(block.track, block.trackRows, block.paramsPerRow) {}

const uint8_t* klyMachine::TakeNextRow() {
  if (rowCursor_ >= rowCount_) return nullptr;
  return track_.Row(rowCursor_++);
}

uint64_t klyMachine::ApplyFixedCells(const uint8_t* row, uint8_t* current, int count) {
  uint64_t written = 0;
  for (int j = 0; j < count && j < 64; ++j) {
    if (row[j] == kKeepValue) continue;
    current[j] = row[j];
    // The bit is set even when the cell repeats the current value.
    written |= uint64_t(1) << j;
  }
  return written;
}

uint64_t klyMachine::ApplyNextRow(uint8_t* current, int count) {
  const uint8_t* row = TakeNextRow();
  return row ? ApplyFixedCells(row, current, count) : 0;
}

}  // namespace synth
