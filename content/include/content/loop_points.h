// Sound loop points: the companion "_loop.txt" text beside a sound, and the
// "LOOPSTART=" / "LOOPLENGTH=" comment tags of an Ogg Vorbis stream, which the
// kit's sound loader reads on every sound load.
//
// A loop pair is two sample-frame positions, start and end; it is valid when
// 0 <= start < end, and -1, -1 means no loop.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

#include "content/file_access.h"

// Output format of a sound converter (a WAVE format record).
struct SoundConvertFormat {
  std::uint16_t formatTag;       // 1: integer PCM
  std::uint16_t channels;
  std::uint32_t sampleRate;
  std::uint32_t bytesPerSecond;
  std::uint16_t blockAlign;
  std::uint16_t bitsPerSample;
};

// The kit's sound converter: what it reads and what it produces.
struct SoundConvert {
  StreamSource stream;               // set by the kit before an open
  OggVorbis_File vorbis;
  std::int32_t vorbisOpened;
  std::int32_t alternateDecoder;     // set by the kit: open in two steps
  std::int32_t sampleBytes;          // set by the kit: output sample width
  std::int32_t loopStart;            // -1 for none
  std::int32_t loopEnd;              // -1 for none
  SoundConvertFormat format;
  std::int64_t dataSize;             // decoded bytes in all
  std::int32_t chunkBytes;           // decode chunk
  std::int32_t kind;                 // 1: Ogg Vorbis
};

constexpr std::int32_t kSoundConvertOggVorbis = 1;

// Writes the loop text's name for a sound path (UTF-16) into out, at most
// outBytes bytes with the terminator (cut when it does not fit).
void MakeSoundLoopTextPath(const char16_t* path, char16_t* out, std::size_t outBytes);

// Reads a loop text through the live file table. 0 and the pair in the
// non-null outputs when it holds a valid pair; -1 otherwise (outputs untouched).
int ReadSoundLoopText(const char16_t* path, std::int32_t* start, std::int32_t* end);

// Opens converter->stream as Ogg Vorbis and fills the format and loop pair.
// 0 on success; -1 when vorbisfile refuses the stream.
int OpenOggVorbisSound(SoundConvert* converter);
// Releases the vorbisfile state of an opened converter (the stream stays).
void CloseOggVorbisSound(SoundConvert* converter);
// 0 and the stored pair (each output may be null) when both are >= 0; else -1.
int GetOggVorbisLoopPoints(const SoundConvert* converter, std::int32_t* start, std::int32_t* end);

// The vorbisfile callbacks over a StreamSource (the datasource).
std::size_t OggVorbisReadCallback(void* buffer, std::size_t size, std::size_t count, void* source);
int OggVorbisSeekCallback(void* source, ogg_int64_t offset, int origin);
int OggVorbisCloseCallback(void* source);
long OggVorbisTellCallback(void* source);

namespace content {
// The loop text's parser over the file's bytes (encoding mark included).
int ParseSoundLoopText(const std::uint8_t* bytes, std::size_t size, std::int32_t* start,
                       std::int32_t* end);
}  // namespace content
