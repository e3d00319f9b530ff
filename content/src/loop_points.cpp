// Loop points of a sound: its companion loop text and its Ogg Vorbis tags.
#include "content/loop_points.h"

#include <cstring>
#include <limits>

#include "core/alloc.h"
#include "core/codepage.h"

namespace {

constexpr std::size_t kTextUnits = 240;   // 480-byte work buffer: 239 characters + terminator
// Sample positions must fit a signed 32-bit value; larger parsed values are clamped or rejected
// against this bound.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True when the text at p begins with the ASCII key.
bool BeginsWith(const char16_t* p, const char* key) {
  // A terminator in p differs from the key's next nonzero character, so the scan never reads past
  // the end of p.
  for (; *key; ++key, ++p)
    if (*p != static_cast<char16_t>(*key)) return false;
  return true;
}

// Reads a digit run; false when the value does not fit a sample position.
bool ReadDigits(const char16_t*& p, std::int64_t* value) {
  std::int64_t v = 0;
  bool fits = true;
  // Digits past an overflow are still consumed, and clamping v each time keeps v*10 within 64
  // bits, so "3000000000" ends with fits false and p after its last digit.
  for (; IsDigit(*p); ++p) {
    v = v * 10 + (*p - u'0');
    if (v > kMaxPosition) {
      fits = false;
      v = kMaxPosition;
    }
  }
  *value = v;
  return fits;
}

// From p: skip to the first "=", then to the first digit. Null at the end.
const char16_t* FindValue(const char16_t* p) {
  while (*p && *p != u'=') ++p;
  // Without an "=" the key has no value. After the "=" every non-digit, a minus sign included, is
  // skipped, so "LOOPSTART = -5" reads 5.
  if (!*p) return nullptr;
  while (*p && !IsDigit(*p)) ++p;
  return *p ? p : nullptr;
}

// Converts the text (without its encoding mark) into text[0..239].
void DecodeLoopText(const std::uint8_t* bytes, std::size_t size, char16_t* text) {
  // UTF-16 little-endian with its mark: units are built from byte pairs from offset 2, an odd last
  // byte is dropped, and the copy stops at a zero unit or at 239 units. Neither UTF-16 branch
  // writes a terminator, so text must arrive zeroed, as ParseSoundLoopText provides it.
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::size_t n = 0;
    for (std::size_t i = 2; i + 1 < size && n + 1 < kTextUnits; i += 2) {
      const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) break;
      text[n++] = c;
    }
    return;
  }
  // The same as above with the high byte first.
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    std::size_t n = 0;
    for (std::size_t i = 2; i + 1 < size && n + 1 < kTextUnits; i += 2) {
      const char16_t c = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
      if (c == 0) break;
      text[n++] = c;
    }
    return;
  }
  // Without a mark the bytes are taken as Shift JIS; a UTF-8 mark switches the code and is
  // skipped.
  int codePage = core::kCodePageShiftJis;
  std::size_t from = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    codePage = core::kCodePageUtf8;
    from = 3;
  }
  // 239 characters take at most 4 bytes each in either code: a bounded,
  // terminated copy of that much is all the conversion needs to see.
  char source[kTextUnits * 4 + 1];
  std::size_t n = 0;
  for (std::size_t i = from; i < size && n + 1 < sizeof source && bytes[i] != 0; ++i)
    source[n++] = static_cast<char>(bytes[i]);
  source[n] = 0;
  // The output size is given in bytes (480). A failed conversion empties text, so the parse then
  // finds no key and fails.
  if (ConvertStringCodePage(codePage, source, core::kCodePageUtf16, text, kTextUnits * 2) < 0)
    text[0] = 0;
}

}  // namespace

// Keeps the path up to its last '.' (anywhere in it) and appends "_loop.txt": "bgm/title.ogg"
// becomes "bgm/title_loop.txt". Output is cut at capacity minus one unit and terminated whenever
// there is room for one unit; a null path gives "_loop.txt" alone.
void MakeSoundLoopTextPath(const char16_t* path, char16_t* out, std::size_t outBytes) {
  const std::size_t capacity = outBytes / sizeof(char16_t);
  if (!out || capacity == 0) return;
  std::size_t length = 0, dot = 0;
  bool haveDot = false;
  for (; path && path[length]; ++length) {
    if (path[length] == u'.') {
      dot = length;
      haveDot = true;
    }
  }
  const std::size_t stem = haveDot ? dot : length;
  std::size_t n = 0;
  for (std::size_t i = 0; i < stem && n + 1 < capacity; ++i) out[n++] = path[i];
  for (const char* s = "_loop.txt"; *s && n + 1 < capacity; ++s) out[n++] = static_cast<char16_t>(*s);
  out[n] = 0;
}

namespace content {

// Returns 0 and the positions, or -1. Example: "LOOPSTART=1000\r\nLOOPLENGTH=500" gives start 1000
// and end 1500. start and end may be null, and neither is written on failure.
int ParseSoundLoopText(const std::uint8_t* bytes, std::size_t size, std::int32_t* start,
                       std::int32_t* end) {
  if (!bytes || size < 3) return -1;
  char16_t text[kTextUnits] = {};
  DecodeLoopText(bytes, size, text);

  const char16_t* p = text;
  while (*p && *p != u'L') ++p;
  if (!BeginsWith(p, "LOOPSTART")) return -1;
  p += 9;
  if (!*p) return -1;
  p = FindValue(p);
  if (!p) return -1;
  std::int64_t startValue = 0;
  if (!ReadDigits(p, &startValue)) return -1;
  // A start value at the very end of the text leaves no room for an end key.
  if (!*p) return -1;
  ++p;   // the character that ends the start value is skipped

  while (*p && *p != u'L') ++p;
  bool isLength = false;
  if (BeginsWith(p, "LOOPEND")) {
    p += 7;
  } else if (BeginsWith(p, "LOOPLENGTH")) {
    p += 10;
    isLength = true;
  } else {
    return -1;
  }
  if (!*p) return -1;
  p = FindValue(p);
  if (!p) return -1;
  std::int64_t value = 0;
  if (!ReadDigits(p, &value)) return -1;
  // LOOPLENGTH counts from the start while LOOPEND is absolute; both values are at most 2^31-1
  // here, so the sum cannot overflow 64 bits.
  const std::int64_t endValue = isLength ? startValue + value : value;
  // The end must lie after the start and fit 32 bits: start 1000 with LOOPLENGTH=0 fails.
  if (endValue > kMaxPosition || !(startValue < endValue)) return -1;
  if (start) *start = static_cast<std::int32_t>(startValue);
  if (end) *end = static_cast<std::int32_t>(endValue);
  return 0;
}

}  // namespace content

int ReadSoundLoopText(const char16_t* path, std::int32_t* start, std::int32_t* end) {
  if (!path) return -1;
  std::size_t size = 0;
  // The whole file is loaded into one block, which is freed once parsing is done.
  void* block = LoadFileToMemory(path, &size);
  if (!block) return -1;
  const int result = content::ParseSoundLoopText(static_cast<const std::uint8_t*>(block), size, start, end);
  KitFree(block);
  return result;
}

// --- Ogg Vorbis -------------------------------------------------------------

std::size_t OggVorbisReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
  auto* s = static_cast<StreamSource*>(source);
  if (!s) return static_cast<std::size_t>(-1);
  // When either value exceeds 32 bits, count becomes UINT32_MAX divided by size, so the requested
  // bytes stay within 32 bits for a size that fits.
  if (size > UINT32_MAX || count > UINT32_MAX) {   // the stream reads in 32-bit items
    count = UINT32_MAX / (size ? size : 1);
  }
  return s->functions.read(buffer, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(count),
                           s->handle);
}

int OggVorbisSeekCallback(void* source, ogg_int64_t offset, int origin) {
  auto* s = static_cast<StreamSource*>(source);
  if (!s) return -1;
  // vorbisfile wants 0 or -1, so any nonzero stream result becomes -1.
  return s->functions.seek(s->handle, offset, origin) == 0 ? 0 : -1;
}

// Nothing is closed here: ov_clear leaves the stream's handle open.
int OggVorbisCloseCallback(void* source) { return source ? 0 : -1; }

long OggVorbisTellCallback(void* source) {
  auto* s = static_cast<StreamSource*>(source);
  if (!s) return -1;
  // The position is narrowed to 32 bits before widening to long.
  return static_cast<std::int32_t>(s->functions.tell(s->handle));
}

namespace {
// "LOOPSTART=" / "LOOPLENGTH=" value: skip to the first digit or minus sign,
// an optional minus, then digits (none: 0).
std::int64_t TagNumber(const char* p) {
  while (*p && *p != '-' && !(*p >= '0' && *p <= '9')) ++p;
  // A leading minus is kept, so LOOPSTART=-5 gives -5, which the caller treats as no start.
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > kMaxPosition) v = kMaxPosition + 1;   // out of range, kept out of range
  }
  return negative ? -v : v;
}
}  // namespace

// Opens the decoder over c->stream, reads the loop tags and fills c->format for PCM output at
// c->sampleBytes per sample (2 when unset). Returns 0 or -1; vorbisOpened is set only after an
// open succeeds, so CloseOggVorbisSound clears nothing after a failed open.
int OpenOggVorbisSound(SoundConvert* c) {
  if (!c) return -1;
  const ov_callbacks callbacks = {&OggVorbisReadCallback, &OggVorbisSeekCallback, &OggVorbisCloseCallback,
                                  &OggVorbisTellCallback};
  c->vorbisOpened = 0;
  c->loopStart = c->loopEnd = -1;
  void* source = &c->stream;
  if (c->alternateDecoder) {
    if (ov_test_callbacks(source, &c->vorbis, nullptr, 0, callbacks) != 0) return -1;
    // When the second step of the test-then-open pair fails, the decoder state from the first step
    // is cleared here.
    if (ov_test_open(&c->vorbis) != 0) {
      ov_clear(&c->vorbis);
      return -1;
    }
  } else if (ov_open_callbacks(source, &c->vorbis, nullptr, 0, callbacks) != 0) {
    return -1;
  }
  c->vorbisOpened = 1;
  const vorbis_info* info = ov_info(&c->vorbis, -1);
  const vorbis_comment* comments = ov_comment(&c->vorbis, -1);
  const std::int64_t total = ov_pcm_total(&c->vorbis, -1);

  std::int64_t start = -1, length = -1;
  if (comments) {
    for (int i = 0; i < comments->comments; ++i) {
      const char* tag = comments->user_comments[i];
      if (!tag) continue;
      // Tags match case-sensitively on the exact prefix, and a later tag of the same name replaces
      // an earlier one.
      const std::size_t tagLength = comments->comment_lengths ? comments->comment_lengths[i] : std::strlen(tag);
      if (tagLength >= 10 && std::memcmp(tag, "LOOPSTART=", 10) == 0) start = TagNumber(tag + 10);
      else if (tagLength >= 11 && std::memcmp(tag, "LOOPLENGTH=", 11) == 0) length = TagNumber(tag + 11);
    }
  }
  std::int64_t loopStart = -1, loopEnd = -1;
  // Start with a positive length gives start..start+length, start alone loops to the last sample,
  // and length alone gives 0..length. Example: LOOPSTART=44100 with LOOPLENGTH=88200 gives
  // 44100..132300.
  if (comments && comments->comments > 0) {
    if (start >= 0) {
      loopStart = start;
      loopEnd = length > 0 ? start + length : total;
    } else if (length > 0) {
      loopStart = 0;
      loopEnd = length;
    }
  }
  // A position beyond 32 bits or a negative end, as from a negative total, drops the loop
  // entirely.
  if (loopStart > kMaxPosition || loopEnd > kMaxPosition || loopEnd < 0) loopStart = loopEnd = -1;
  c->loopStart = static_cast<std::int32_t>(loopStart);
  c->loopEnd = static_cast<std::int32_t>(loopEnd);

  // Example: stereo at 44100 Hz with width 2 gives blockAlign 4 and 176400 bytes per second;
  // dataSize is the per-channel sample total times that block size.
  const int width = c->sampleBytes > 0 ? c->sampleBytes : 2;
  c->format.formatTag = 1;
  c->format.channels = static_cast<std::uint16_t>(info ? info->channels : 0);
  c->format.sampleRate = static_cast<std::uint32_t>(info ? info->rate : 0);
  c->format.bitsPerSample = static_cast<std::uint16_t>(8 * width);
  c->format.blockAlign = static_cast<std::uint16_t>(c->format.channels * width);
  c->format.bytesPerSecond = c->format.blockAlign * c->format.sampleRate;
  c->chunkBytes = 4096;
  c->dataSize = (total > 0 ? total : 0) * width * c->format.channels;
  c->kind = kSoundConvertOggVorbis;
  return 0;
}

void CloseOggVorbisSound(SoundConvert* c) {
  // vorbisOpened prevents clearing twice or clearing a decoder that never opened.
  if (!c || !c->vorbisOpened) return;
  ov_clear(&c->vorbis);
  c->vorbisOpened = 0;
}

int GetOggVorbisLoopPoints(const SoundConvert* c, std::int32_t* start, std::int32_t* end) {
  // Returns -1 when the file had no usable loop; either output pointer may be null.
  if (!c || c->loopStart < 0 || c->loopEnd < 0) return -1;
  if (start) *start = c->loopStart;
  if (end) *end = c->loopEnd;
  return 0;
}
