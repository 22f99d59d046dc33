#include "tools/bankc/DlsWriter.h"

#include <cstring>

namespace bankc {

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
void Append(Bytes& b, const Bytes& tail) { b.insert(b.end(), tail.begin(), tail.end()); }

// id, size, body, and the pad byte RIFF wants after odd bodies.
Bytes MakeChunk(const char* id, const Bytes& body) {
  Bytes c;
  PutId(c, id);
  Put32(c, uint32_t(body.size()));
  Append(c, body);
  if (body.size() & 1) c.push_back(0);
  return c;
}

Bytes MakeList(const char* type, const Bytes& body) {
  Bytes inner;
  PutId(inner, type);
  Append(inner, body);
  return MakeChunk("LIST", inner);
}

Bytes NameInfo(const std::string& name) {
  Bytes text(name.begin(), name.end());
  text.push_back(0);
  return MakeList("INFO", MakeChunk("INAM", text));
}

Bytes SampleInfo(const BankWave& w) {
  Bytes b;
  const bool looped = w.loopEnd > w.loopStart;
  Put32(b, 20);  // header size
  Put16(b, w.rootKey);
  Put16(b, 0);  // fine tune
  Put32(b, 0);  // attenuation
  Put32(b, 0);  // options
  Put32(b, looped ? 1 : 0);
  if (looped) {
    Put32(b, 16);  // loop record size
    Put32(b, 0);   // forward loop
    Put32(b, w.loopStart);
    Put32(b, w.loopEnd - w.loopStart);
  }
  return MakeChunk("wsmp", b);
}

Bytes Instrument(uint32_t index, const BankWave& w) {
  Bytes header;
  Put32(header, 1);      // regions
  Put32(header, 0);      // bank
  Put32(header, index);  // program
  Bytes range;
  Put16(range, 0);
  Put16(range, 127);  // keys
  Put16(range, 0);
  Put16(range, 127);  // velocities
  Put16(range, 0);    // options
  Put16(range, 0);    // key group
  Bytes link;
  Put16(link, 0);      // options
  Put16(link, 0);      // phase group
  Put32(link, 1);      // left channel
  Put32(link, index);  // pool table entry
  Bytes region = MakeChunk("rgnh", range);
  Append(region, SampleInfo(w));
  Append(region, MakeChunk("wlnk", link));
  Bytes body = MakeChunk("insh", header);
  Append(body, MakeList("lrgn", MakeList("rgn ", region)));
  Append(body, NameInfo(w.name));
  return MakeList("ins ", body);
}

}  // namespace

WrittenBank WriteDls(const std::vector<BankWave>& waves, const std::string& bankName) {
  const uint32_t count = uint32_t(waves.size());
  Bytes instruments;
  for (uint32_t i = 0; i < count; ++i) Append(instruments, Instrument(i, waves[i]));

  // The pool, remembering where each wave and its data chunk start in it.
  Bytes pool;
  std::vector<uint32_t> waveAt, dataAt;
  for (const BankWave& w : waves) {
    Bytes format;
    Put16(format, 1);  // PCM
    Put16(format, 1);  // mono
    Put32(format, w.sampleRate);
    Put32(format, w.sampleRate * 2);
    Put16(format, 2);
    Put16(format, 16);
    Bytes samples;
    samples.reserve(w.samples.size() * 2);
    for (int16_t s : w.samples) Put16(samples, uint16_t(s));
    Bytes body = MakeChunk("fmt ", format);
    Append(body, SampleInfo(w));
    const uint32_t dataInBody = uint32_t(body.size());
    Append(body, MakeChunk("data", samples));
    Append(body, NameInfo(w.name));
    waveAt.push_back(uint32_t(pool.size()));
    // LIST, size, "wave" precede the body; "data" precedes the size field.
    dataAt.push_back(uint32_t(pool.size()) + 12 + dataInBody + 4);
    Append(pool, MakeList("wave", body));
  }

  Bytes table;
  Put32(table, 8);
  Put32(table, count);
  for (uint32_t at : waveAt) Put32(table, at);

  Bytes collection;
  Put32(collection, count);
  Bytes form;
  PutId(form, "DLS ");
  Append(form, MakeChunk("colh", collection));
  Append(form, MakeList("lins", instruments));
  Append(form, MakeChunk("ptbl", table));
  // Cue offsets count from the first byte after the pool's "wvpl" type.
  const uint32_t poolData = 8 + uint32_t(form.size()) + 12;
  Append(form, MakeList("wvpl", pool));
  Append(form, NameInfo(bankName));

  WrittenBank out;
  out.bytes = MakeChunk("RIFF", form);
  for (uint32_t at : dataAt) out.dataOffsets.push_back(poolData + at);
  return out;
}

}  // namespace bankc
