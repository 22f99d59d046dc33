/*
 * Turns a command line into a checked CaptureOptions or a one-line refusal, and places the frames
 * of a video in music time. ParseCaptureOptions drives it: kTool declares the options to the
 * command-line library, small parsers turn each value's text into a number, size, pose or enum,
 * and the rules that span several options run once all of these have been read. ReadEncoderChoice
 * comes last because it needs the final output name and picture size. FrameCount and FrameTime
 * later work on the finished options, with the frame rate kept as a ratio so that frame times do
 * not drift.
 */
#include "tools/showcapture/CaptureOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cli/CommandLine.h"
#include "platform/cli/Numbers.h"
#include "simhmd/SimulatedHeadset.h"
#include "tools/showcapture/OutputPaths.h"

namespace showcapture {
namespace {

// Each row holds the long name, the short letter (0 for none), the value's placeholder (empty for
// a plain switch such as quiet) and the help text. The long names are the keys that
// ParseCaptureOptions and ReadEncoderChoice look up, so a renamed row must be renamed there too.
// Limits and defaults in the help are typed by hand while the checks use constants such as kMaxFps
// and kMaxSide, so the two have to change together. The pairs after the rows are options that
// exclude each other.
const platform::cli::ToolInfo kTool{
    "showcapture",
    "-o OUT [--time T | --from T --to T] [options]",
    "Renders the show offline on a fixed clock: one picture at a music time,\n"
    "or the whole show as a video with its soundtrack.",
    {
        {"out", 'o', "OUT",
         "output file: a PNG picture with --time, otherwise a\n"
         "video (any container ffmpeg knows, e.g. show.mp4);\n"
         "- writes either to standard output (a video as a\n"
         "stream, see --format)"},
        {"time", 0, "T", "the picture at music time T seconds (0 <= T < 82)"},
        {"from", 0, "T", "the start of the part of the show to record (default 0)"},
        {"to", 0, "T", "the end of the part of the show to record (default 82)"},
        {"fps", 0, "N",
         "video frame rate from 1 to 240: whole, decimal (59.94,\n"
         "exactly that) or a ratio (60000/1001) (default 60)"},
        {"view", 0, "V",
         "left | right | both | flat | vr180 (default flat): one\n"
         "eye image, both side by side, the camera rig alone\n"
         "with a symmetric field of view, or each eye's 180x180\n"
         "degree half sphere ahead, side by side"},
        {"size", 0, "WxH",
         "picture size, each side 8 to 8192 (default 960x540\n"
         "flat, 336x400 for an eye, 672x400 for both eyes side\n"
         "by side, 4096x2048 for vr180); for both, each half\n"
         "must have the eye's shape (1344:1600, within 2 %), for\n"
         "vr180 be square: other sizes are refused"},
        {"fov", 0, "DEGREES",
         "horizontal field of view of the flat view, 1 to 170\n"
         "(default 90); the eye views have the headset's"},
        {"head", 0, "x,y,z,yaw,pitch",
         "head pose in the tracking space: x, y, z each within\n"
         "+-1000, yaw -360 to 360 and pitch -90 to 90 degrees\n"
         "(default: at rest at the tracking origin)"},
        {"program", 0, "P",
         "ovr | openvr (default ovr): the two programs' sphere\n"
         "arithmetic and eye image storage (openvr's images\n"
         "are sRGB-encoded, so they look brighter)"},
        {"bank", 0, "FILE",
         "bank file the soundtrack's sampled machines read\n"
         "(default: $VELL_BANK's file or the built-in bank); it\n"
         "must hold every wave the song names"},
        {"ffmpeg", 0, "PATH",
         "the ffmpeg to mux with (default: ffmpeg on PATH; when\n"
         "none is found, PNG frames and a WAV are written and\n"
         "the command to mux them is printed)"},
        {"jobs", 0, "N",
         "renderers drawing frames side by side, 1 to 32\n"
         "(default: a third of the cores, fewer when half the\n"
         "available memory does not hold them); each gets twice\n"
         "its share of the cores as raster threads"},
        {"codec", 0, "C",
         "h264 | h265 | av1 | vp9 (default h264, vp9 for .webm);\n"
         "the output's extension is the container: .mp4, .mkv\n"
         "and .nut take all four, .m4v h264, .mov h264 and h265,\n"
         ".webm av1 and vp9"},
        {"crf", 0, "N",
         "constant quality, lower is better and larger: h264 and\n"
         "h265 0 to 51 (default 18 and 20), av1 and vp9 0 to 63\n"
         "(default 28)"},
        {"preset", 0, "NAME",
         "the encoder's speed: h264 and h265 ultrafast ...\n"
         "medium (default) ... placebo, av1 0 (slowest) to 13\n"
         "(default 8), vp9 0 (slowest) to 8 (default 4)"},
        {"10bit", 0, "", "10-bit video (smoother dark gradients)"},
        {"audio-rate", 0, "HZ", "the soundtrack's rate: 44100 (default) or 48000"},
        {"format", 0, "F", "mkv | nut (default mkv): the container of a video\non standard output (-o -)"},
        {"quiet", 'q', "", "no progress bar or estimates"},
    },
    // A picture has no frame rate, renderers side by side or encoder.
    {{"time", "from"},
     {"time", "to"},
     {"time", "fps"},
     {"time", "jobs"},
     {"time", "ffmpeg"},
     {"time", "codec"},
     {"time", "crf"},
     {"time", "preset"},
     {"time", "10bit"},
     {"time", "audio-rate"},
     {"time", "format"}},
    "Ctrl-C stops a video cleanly: the frames so far stay a playable file."};

bool ParseNumber(const std::string& text, double& value) { return platform::cli::ReadNumber(text, value); }

// The limit of 1 << 30 fits a long even where that has 32 bits, so the cast cannot overflow. On
// refusal `value` keeps what it held.
bool ParseInteger(const std::string& text, long& value) {
  uint64_t whole = 0;
  if (platform::cli::ReadWholeNumber(text, 1u << 30, whole) != platform::cli::WholeNumber::Ok) return false;
  value = long(whole);
  return true;
}

// A whole number from 1 to `most`.
bool ParseCount(const std::string& text, int most, int& count) {
  // The range is tested on the long, before narrowing to int, and `count` is left alone on
  // refusal.
  long value = 0;
  if (!ParseInteger(text, value) || value < 1 || value > most) return false;
  count = int(value);
  return true;
}

// Euclid's algorithm: std::exchange hands the old b to a while b becomes the remainder. For 5994
// and 100 the pairs run (100, 94), (94, 6), (6, 4), (4, 2), (2, 0), which gives 2.
uint64_t GreatestDivisor(uint64_t a, uint64_t b) {
  while (b != 0) a = std::exchange(b, a % b);
  return a;
}

// "60", "59.94" (exactly 2997/50) or "30000/1001", from 1 to 240 a second.
bool ParseFrameRate(const std::string& text, FrameRate& rate) {
  // A bound on the value read, not on its number of digits. It keeps both parts of the ratio
  // within the uint32_t fields of FrameRate.
  constexpr uint64_t kMostDigits = 1000000000;
  uint64_t frames = 0, seconds = 1;
  const size_t slash = text.find('/');
  if (slash != std::string::npos) {
    using platform::cli::WholeNumber;
    // A zero after the slash is refused here, because the range test below would not name a rate
    // for it and the ratio is later divided by.
    if (platform::cli::ReadWholeNumber(text.substr(0, slash), kMostDigits, frames) != WholeNumber::Ok ||
        platform::cli::ReadWholeNumber(text.substr(slash + 1), kMostDigits, seconds) != WholeNumber::Ok || seconds == 0)
      return false;
  } else {
    // Without a dot, find returns npos, so `whole` takes the entire text, `fraction` stays empty
    // and `seconds` stays 1.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Refuses ".5", "60." and more than six decimals; the last keeps `seconds` at 1000000 or less.
    if (whole.empty() || (dot != std::string::npos && fraction.empty()) || fraction.size() > 6) return false;
    // The digits are read as one whole number with the dot left out, so no floating point is
    // involved: "59.94" gives 5994 here, and its two decimals make `seconds` 100 below.
    if (platform::cli::ReadWholeNumber(whole + fraction, kMostDigits, frames) != platform::cli::WholeNumber::Ok)
      return false;
    for (size_t k = 0; k < fraction.size(); ++k) seconds *= 10;
  }
  // Tests 1 <= frames / seconds <= kMaxFps without dividing. The product can reach 240 times a
  // billion, hence the 64-bit arithmetic.
  if (frames < seconds || frames > uint64_t(kMaxFps) * seconds) return false;
  // `seconds` is at least 1 here, so the divisor is never zero. 5994 over 100 has the divisor 2
  // and becomes 2997/50; FrameRate::Text relies on this reduction to print whole rates without a
  // slash.
  const uint64_t divisor = GreatestDivisor(frames, seconds);
  rate = FrameRate{uint32_t(frames / divisor), uint32_t(seconds / divisor)};
  return true;
}

bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height) {
  // Splits at the first lower-case x, so "960X540" has no separator and is refused.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  long w = 0, h = 0;
  const std::string first(text.substr(0, x)), second(text.substr(x + 1));
  if (!ParseInteger(first, w) || !ParseInteger(second, h)) return false;
  // Both sides are tested before either output is written, so a refused size never leaves a new
  // width beside an old height.
  if (w < long(kMinSide) || h < long(kMinSide) || w > long(kMaxSide) || h > long(kMaxSide)) return false;
  width = uint32_t(w);
  height = uint32_t(h);
  return true;
}

// Farther out the far plane leaves nothing of the scene; an angle past a
// turn or past straight up or down means nothing more.
constexpr double kMaxHeadDistance = 1000.0, kMaxYaw = 360.0, kMaxPitch = 90.0;

bool ParseHead(std::string_view text, HeadPose& head) {
  std::vector<double> values;
  size_t start = 0;
  // The test is <= rather than < so that a trailing comma still yields a last, empty part instead
  // of being dropped unnoticed. After the final part `start` is size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string part(text.substr(start, comma - start));
    double value = 0.0;
    if (!ParseNumber(part, value)) return false;
    values.push_back(value);
    start = comma + 1;
  }
  // The count is checked before values[0] to values[4] are used below. Their order is x, y, z,
  // yaw, pitch, the same as the fields of HeadPose.
  if (values.size() != 5) return false;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(values[k]) > kMaxHeadDistance) return false;
  if (std::fabs(values[3]) > kMaxYaw || std::fabs(values[4]) > kMaxPitch) return false;
  head = HeadPose{float(values[0]), float(values[1]), float(values[2]), float(values[3]), float(values[4])};
  return true;
}

// The names the command line takes, each beside what it selects; the
// refusal lists them from here too.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};
constexpr Named<View> kViewNames[] = {
    {"left", View::Left}, {"right", View::Right}, {"both", View::Both}, {"flat", View::Flat}, {"vr180", View::Vr180}};
constexpr Named<Program> kProgramNames[] = {{"ovr", Program::Ovr}, {"openvr", Program::OpenVr}};

// Matches the exact, case-sensitive name; N is deduced from the table, so a new row needs no
// change here. Without a match `value` keeps its default.
template <typename T, size_t N>
bool ParseName(const std::string& text, const Named<T> (&names)[N], T& value) {
  for (const Named<T>& n : names)
    if (n.name == text) {
      value = n.value;
      return true;
    }
  return false;
}

// Joins the names in table order, as in "ovr, openvr" for kProgramNames.
template <typename T, size_t N>
std::string NameList(const Named<T> (&names)[N]) {
  std::string list;
  for (const Named<T>& n : names) list += (list.empty() ? "" : ", ") + std::string(n.name);
  return list;
}

// "82", for messages.
std::string ShowLength() {
  // %g prints at most six significant digits and drops trailing zeros, which fits the 16
  // characters for any double.
  char text[16];
  std::snprintf(text, sizeof text, "%g", kShowSeconds);
  return text;
}

// Ignores case, so "Show.PNG" counts as a picture. The length test comes first because size() - 4
// would wrap around on a shorter path and make substr throw.
bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // Lowers only A to Z by hand, so the result does not depend on the locale.
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

// Empty when each half of width x height has the shape of a headset eye
// image, within 2 % or a pixel; otherwise the refusal, with the sizes of
// that shape at the same height and at the same width. A half of another
// shape would stretch the eye's picture, whose field of view is the
// headset's.
std::string SideBySideMisfit(uint32_t width, uint32_t height) {
  // Takes the eye size from a default simulated headset, so the expected shape follows that
  // display instead of a second constant here.
  const simhmd::DisplayDesc eye = simhmd::MakeDisplay(simhmd::RuntimeSettings{});
  const double shape = double(eye.eyeWidth) / double(eye.eyeHeight);
  const double fitting = height * shape;
  // With an eye of 1344:1600 the shape is 0.84, so a height of 400 wants halves 336 wide and
  // allows 6.72 either way: 684x400 (halves of 342) passes, 686x400 (343) does not. The floor of
  // one pixel takes over when the fitting width is below 50, where 2 % would be less than a pixel.
  if (std::fabs(width / 2.0 - fitting) <= std::max(1.0, 0.02 * fitting)) return "";
  const auto size = [](double w, double h) { return std::to_string(long(w)) + "x" + std::to_string(long(h)); };
  // The suggested width is twice a rounded half, so it is even, as the Both view demands. For
  // 800x400 and the 0.84 shape it reads 672x400.
  std::string error = "--size: " + size(width, height) + " would stretch the eyes side by side: each half needs the " +
                      std::to_string(eye.eyeWidth) + ":" + std::to_string(eye.eyeHeight) +
                      " shape of an eye image, as in " + size(2 * std::lround(fitting), height);
  // The other way round, keeping the width: 800 / 2 / 0.84 rounds to 476, so 800x476 is offered
  // too, but only when that height is within the allowed sides.
  const double tall = std::lround(width / 2.0 / shape);
  if (tall >= kMinSide && tall <= kMaxSide) error += " or " + size(width, tall);
  return error;
}

// The codec and its settings, checked against each other and against the
// container the output names. Empty, or the refusal.
std::string ReadEncoderChoice(const platform::cli::Arguments& args, CaptureOptions& options) {
  // Expects options.output, width and height to be final. Settings that are not given keep their
  // defaults in `choice`, such as crf -1 and an empty preset.
  const std::string& output = options.output;
  EncoderChoice& choice = options.encoder;
  const ContainerInfo* container = nullptr;
  if (args.Has("format")) {
    const std::string format = args.Value("format");
    if (format == "mkv") {
      choice.streamFormat = StreamFormat::Matroska;
    } else if (format == "nut") {
      choice.streamFormat = StreamFormat::Nut;
    } else {
      return "--format: '" + format + "' is none of mkv, nut";
    }
    // The format's value is checked first, so a misspelt one is reported as such even when the
    // output is a file.
    if (output != "-")
      return "--format names the container of a video on standard output (-o -); a file's comes "
             "from its extension";
  }
  // Looked up after --format has been read, since a stream has no extension and takes its
  // container from streamFormat. A null container means the output's extension is not a known one;
  // that alone is no error, only a named codec, a quality or a preset makes it one.
  container = ContainerFor(output, choice.streamFormat);
  if (args.Has("codec")) {
    const std::string name = args.Value("codec");
    const CodecInfo* codec = FindCodec(name);
    if (!codec) {
      std::string names;
      for (int k = 0; k < kCodecCount; ++k) names += (k ? ", " : "") + std::string(CodecAt(k).name);
      return "--codec: '" + name + "' is none of " + names;
    }
    if (!container)
      return "--codec needs a container showcapture knows (" + KnownExtensions() + ", or -o - for a stream); " +
             output + " has none of their extensions";
    if (!container->Takes(codec->codec))
      return "--codec: ." + std::string(container->name) + " cannot hold " + std::string(codec->name) + "; it takes " +
             CodecNames(*container);
    // Only a codec the user named is stored. The one worked out below serves the checks, so
    // choice.codec stays Default otherwise and EncoderChoice::Chosen does not count it as a
    // choice.
    choice.codec = codec->codec;
  }
  // Quality and speed belong to a codec that is known.
  const Codec codec = CodecFor(choice.codec, container);
  // The legal qualities and presets differ by codec, so neither can be checked while the codec is
  // still Default.
  for (const char* setting : {"crf", "preset"})
    if (args.Has(setting) && codec == Codec::Default)
      return std::string("--") + setting +
             " needs a codec: name one with --codec, or write a container showcapture knows (" + KnownExtensions() +
             ")";
  // `codec` may still be Default here. The two uses of `info` for crf and preset cannot be reached
  // then because of the refusal above, and the size check tests for it itself; a new use needs the
  // same care.
  const CodecInfo& info = InfoOf(codec);
  if (args.Has("crf")) {
    const std::string value = args.Value("crf");
    uint64_t crf = 0;
    // The reader's limit of 1000 only keeps the number small; the codec's own range decides. For
    // h264, with its range of 0 to 51, "52" gets through the reader and is refused here.
    if (platform::cli::ReadWholeNumber(value, 1000, crf) != platform::cli::WholeNumber::Ok ||
        crf < uint64_t(info.crfLowest) || crf > uint64_t(info.crfHighest))
      return "--crf: '" + value + "' is not a quality from " + std::to_string(info.crfLowest) + " to " +
             std::to_string(info.crfHighest) + " for " + std::string(info.name);
    choice.crf = int(crf);
  }
  if (args.Has("preset")) {
    choice.preset = args.Value("preset");
    if (!HasPreset(info, choice.preset))
      return "--preset: '" + choice.preset + "' is none of " + std::string(info.name) +
             "'s: " + std::string(info.presets);
  }
  // Runs for default sizes as well as given ones, and compares the shorter side, so both sides
  // meet the codec's minimum.
  if (codec != Codec::Default && std::min(options.width, options.height) < info.leastSide)
    return "--size: " + std::string(info.name) + " needs a picture at least " + std::to_string(info.leastSide) +
           " pixels on each side";
  choice.tenBit = args.Has("10bit");
  if (args.Has("audio-rate")) {
    const std::string rate = args.Value("audio-rate");
    // Compares the text itself, so stoi below sees one of two known strings and cannot throw.
    if (rate != "44100" && rate != "48000") return "--audio-rate: '" + rate + "' is none of 44100, 48000";
    choice.audioRate = std::stoi(rate);
  }
  return "";
}

}  // namespace

const platform::cli::ToolInfo& Tool() { return kTool; }

// The default branch serves Left and Right, which share one eye's size. Both is two such eyes side
// by side (2 x 336 = 672), and its size has to pass SideBySideMisfit like a given one.
void DefaultSize(View view, uint32_t& width, uint32_t& height) {
  switch (view) {
    case View::Flat:
      width = 960, height = 540;
      break;
    case View::Both:
      width = 672, height = 400;
      break;
    case View::Vr180:
      width = 4096, height = 2048;
      break;
    default:
      width = 336, height = 400;
      break;
  }
}

// Relies on the ratio being reduced: 60/1 prints "60", while 59.94 prints "2997/50".
std::string FrameRate::Text() const {
  return seconds == 1 ? std::to_string(frames) : std::to_string(frames) + "/" + std::to_string(seconds);
}

// Counts the k >= 0 whose time lies below `to`, which is itself excluded. One second at 60 gives
// 60 frames, k = 0 to 59; 0.05 seconds at 60000/1001 gives 2.997, rounded up to 3. Taking off 1e-9
// stops a product that lands a hair above a whole number from adding a frame at `to`.
uint32_t FrameCount(const CaptureOptions& options) {
  const double frames = (options.to - options.from) * options.fps.frames / options.fps.seconds;
  return frames <= 0.0 ? 0u : uint32_t(std::ceil(frames - 1e-9));
}

// Computed from the frame's index rather than by adding up durations, so errors do not pile up:
// frame 90 at 60000/1001 falls 90090 / 60000 = 1.5015 seconds after `from`. The product is widened
// to 64 bits first because `seconds` can be large enough to overflow 32.
double FrameTime(const CaptureOptions& options, uint32_t frame) {
  // One rounding: frame x seconds is a whole number, exact in a double.
  return options.from + double(uint64_t(frame) * options.fps.seconds) / double(options.fps.frames);
}

ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error) {
  // Starts from the defaults, so nothing from an earlier call survives. After an error `options`
  // may be partly filled and should not be used.
  options = CaptureOptions{};
  auto fail = [&error](const std::string& message) {
    error = message;
    return ParseResult::Error;
  };
  // Help, version and usage errors end here, before any value is read.
  const platform::cli::ParseResult parsed = platform::cli::ParseCommandLine(kTool, argc, argv);
  switch (parsed.kind) {
    case platform::cli::ParseResult::Kind::Help:
      return ParseResult::Help;
    case platform::cli::ParseResult::Kind::Version:
      return ParseResult::Version;
    case platform::cli::ParseResult::Kind::UsageError:
      return fail(parsed.error);
    case platform::cli::ParseResult::Kind::Run:
      break;
  }
  const platform::cli::Arguments& args = parsed.arguments;
  if (!args.Positional().empty())
    return fail("unexpected argument '" + args.Positional()[0] + "' (the output goes after -o)");
  options.quiet = args.Has("quiet");
  // Each value is checked as given; the option is named in every message.
  auto given = [&args](const char* name, std::string& value) {
    if (!args.Has(name)) return false;
    value = args.Value(name);
    return true;
  };
  std::string value;
  double number = 0.0;
  if (given("out", value)) {
    if (value.empty()) return fail("-o needs a file name");
    options.output = value;
  }
  if (given("time", value)) {
    // The end of the show is excluded for a picture, but allowed for --from and --to below,
    // because `to` is itself an excluded end.
    if (!ParseNumber(value, number) || number < 0.0 || number >= kShowSeconds)
      return fail("--time: '" + value + "' is not a music time from 0 up to " + ShowLength() + " seconds");
    options.time = number;
  }
  for (const char* name : {"from", "to"}) {
    if (!given(name, value)) continue;
    if (!ParseNumber(value, number) || number < 0.0 || number > kShowSeconds)
      return fail(std::string("--") + name + ": '" + value + "' is not a music time from 0 to " + ShowLength() +
                  " seconds");
    (std::string_view(name) == "from" ? options.from : options.to) = number;
  }
  if (given("fps", value) && !ParseFrameRate(value, options.fps))
    return fail("--fps: '" + value + "' is not a frame rate from 1 to " + std::to_string(kMaxFps) +
                " (whole, decimal or a ratio such as 30000/1001)");
  if (given("view", value) && !ParseName(value, kViewNames, options.view))
    return fail("--view: '" + value + "' is none of " + NameList(kViewNames));
  // Remembered because the default size depends on the view and must not replace a given size
  // further down.
  const bool sizeGiven = given("size", value);
  if (sizeGiven && !ParseSize(value, options.width, options.height))
    return fail("--size: '" + value + "' is not WxH with both from " + std::to_string(kMinSide) + " to " +
                std::to_string(kMaxSide));
  // Remembered because the stored angle cannot tell a given 90 from the default 90, and --fov is
  // refused for views other than flat.
  const bool fovGiven = given("fov", value);
  if (fovGiven) {
    if (!ParseNumber(value, number) || number < 1.0 || number > 170.0)
      return fail("--fov: '" + value + "' is not a field of view from 1 to 170 degrees");
    options.flatFovDegrees = number;
  }
  if (given("head", value) && !ParseHead(value, options.head))
    return fail("--head: '" + value +
                "' is not five numbers x,y,z,yaw,pitch with x, y, z within +-1000, yaw from "
                "-360 to 360 and pitch from -90 to 90");
  if (given("program", value) && !ParseName(value, kProgramNames, options.program))
    return fail("--program: '" + value + "' is none of " + NameList(kProgramNames));
  // ParseCount refuses 0, so a 0 in options.jobs can only mean that the option was absent and the
  // number is left to the program.
  if (given("jobs", value) && !ParseCount(value, kMaxJobs, options.jobs))
    return fail("--jobs: '" + value + "' is not a number of renderers from 1 to " + std::to_string(kMaxJobs));
  if (given("ffmpeg", value)) {
    if (value.empty()) return fail("--ffmpeg needs a program");
    options.ffmpeg = value;
  }
  if (given("bank", value)) {
    if (value.empty()) return fail("--bank needs a file name");
    options.bank = value;
  }
  // From here on the rules look at several options at once. They follow all the reads above, so
  // the order on the command line does not matter.
  if (options.output.empty()) return fail("no output given: -o FILE (see --help)");
  // "-" has no extension to judge by, so it is accepted for a picture and a video alike;
  // options.time alone decides which is written.
  const bool toStandardOutput = options.output == "-";
  const bool png = EndsWithPng(options.output);
  if (options.time && !png && !toStandardOutput) return fail("--time writes a PNG picture: name the output FILE.png");
  if (!options.time && png) return fail("a video needs a video file name such as show.mp4 (--time T writes a picture)");
  // ffmpeg picks the container by the extension; without one it would
  // complain about a temporary name the user never gave.
  if (!options.time && options.output != "-" && ExtensionOf(options.output).empty())
    return fail("a video's file name needs an extension that names its container, such as " + options.output +
                ".mp4 or " + options.output + ".mkv");
  // The end not given has its default, so --to 0 alone is refused too. Equal ends would make a
  // video without frames.
  if (options.from >= options.to) return fail("--from must come before --to");
  if (fovGiven && options.view != View::Flat)
    return fail("--fov sets the flat view's field of view; the eye views have the headset's");
  // Must come before the view's size rules and ReadEncoderChoice, which would otherwise see a
  // width and height of 0.
  if (!sizeGiven) DefaultSize(options.view, options.width, options.height);
  if (options.view == View::Both) {
    // Each eye gets half the width, so it must divide evenly and leave each half at least kMinSide
    // wide.
    if (options.width % 2 != 0 || options.width < 2 * kMinSide)
      return fail("--size: both eyes side by side need an even width of at least " + std::to_string(2 * kMinSide));
    // The assignment inside the test stores the refusal in `error`, or clears it when the shape
    // fits.
    if (!(error = SideBySideMisfit(options.width, options.height)).empty()) return ParseResult::Error;
  }
  // Each half is square exactly when the width is twice the height, as in 4096x2048.
  if (options.view == View::Vr180 && (options.width != 2 * options.height || options.height < 2 * kMinSide))
    return fail(
        "--size: vr180 puts two square half spheres side by side: a width twice the height, such as "
        "4096x2048 (at least " +
        std::to_string(4 * kMinSide) + "x" + std::to_string(2 * kMinSide) + ")");
  // A picture has no encoder, so its encoder settings stay at their defaults.
  if (!options.time && !(error = ReadEncoderChoice(args, options)).empty()) return ParseResult::Error;
  return ParseResult::Run;
}

}  // namespace showcapture
