/*
 * Makes test media in memory. It generates PCM and builds WAV and PNG bytes by hand. It encodes
 * Ogg Vorbis with libvorbis, and Opus, MP3 and MP4 with FFmpeg. Editing helpers rewrite stated
 * rates, last granules, Opus channel counts and JPEG scans in finished files. For FFmpeg, Muxer
 * sends every AVIO write and seek into a MemoryOutput buffer. Callers add and open streams, call
 * Begin to write the header, feed frames through Encode ending with a null flush, then call Finish
 * for the bytes. The Ogg editors find pages with OggPages and recompute the checksum of each page
 * they change.
 */
#include "media_fixtures.h"

#include <jpeglib.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

namespace media_fixtures {
namespace {

// Low byte first; `bytes` is at most 4.
void PutLe(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// --- FFmpeg output into memory ---------------------------------------------

struct MemoryOutput {
  Bytes data;
  std::int64_t pos = 0;
};

// Writes at pos rather than at the end, so after a backward seek the muxer overwrites earlier
// bytes in place. A write past the end grows the buffer.
int WritePacket(void* opaque, std::uint8_t* buf, int size) {
  auto* out = static_cast<MemoryOutput*>(opaque);
  if (out->pos + size > static_cast<std::int64_t>(out->data.size())) out->data.resize(out->pos + size);
  std::memcpy(out->data.data() + out->pos, buf, size);
  out->pos += size;
  return size;
}

// AVSEEK_SIZE reports the size without moving. Any whence other than SEEK_CUR or SEEK_END counts
// from 0. A seek past the end leaves a gap that WritePacket's resize fills with zeros.
std::int64_t SeekOutput(void* opaque, std::int64_t offset, int whence) {
  auto* out = static_cast<MemoryOutput*>(opaque);
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(out->data.size());
  whence &= ~AVSEEK_FORCE;
  std::int64_t base = whence == SEEK_CUR ? out->pos : whence == SEEK_END ? out->data.size() : 0;
  out->pos = base + offset;
  return out->pos;
}

// One muxer with up to one audio and one video stream.
class Muxer {
 public:
  // The bit-exact flags keep the output the same from run to run. The AVIO context keeps &out_, so
  // the Muxer must stay at one address while it writes.
  explicit Muxer(const char* format) {
    av_log_set_level(AV_LOG_ERROR);
    avformat_alloc_output_context2(&oc_, nullptr, format, nullptr);
    ioBuffer_ = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
    oc_->pb = avio_alloc_context(ioBuffer_, kIoBuffer, 1, &out_, nullptr, &WritePacket, &SeekOutput);
    oc_->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
  }
  // The AVIO buffer is freed through pb->buffer rather than ioBuffer_, because FFmpeg may replace
  // that buffer while writing.
  ~Muxer() {
    for (auto* c : codecs_) avcodec_free_context(&c);
    if (oc_) {
      if (oc_->pb) {
        av_freep(&oc_->pb->buffer);
        avio_context_free(&oc_->pb);
      }
      avformat_free_context(oc_);
    }
  }

  AVCodecContext* AddStream(const char* codecName, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // Recorded before any later step, so the destructor frees every context and callers never do.
    codecs_.push_back(c);
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    c->thread_count = 1;
    // Containers that want global headers get extradata in the codec context instead of inside the
    // packets.
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    *stream = avformat_new_stream(oc_, nullptr);
    return c;
  }

  bool Begin() { return avformat_write_header(oc_, nullptr) >= 0; }

  // Sends a frame (null: flush) and writes what comes out.
  bool Encode(AVCodecContext* c, AVStream* s, AVFrame* frame) {
    if (avcodec_send_frame(c, frame) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    for (;;) {
      const int rc = avcodec_receive_packet(c, pkt);
      // EAGAIN means the encoder needs more input; EOF follows a flush. Both simply end the
      // draining loop.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) {
        av_packet_free(&pkt);
        return false;
      }
      // One tick of the video time base of 1/fps is one frame.
      if (pkt->duration == 0 && c->codec_type == AVMEDIA_TYPE_VIDEO) pkt->duration = 1;   // one frame
      av_packet_rescale_ts(pkt, c->time_base, s->time_base);
      pkt->stream_index = s->index;
      av_interleaved_write_frame(oc_, pkt);
    }
    av_packet_free(&pkt);
    return true;
  }

  // Flushes the AVIO buffer so its remaining bytes reach out_, then returns a copy of them.
  Bytes Finish() {
    av_write_trailer(oc_);
    avio_flush(oc_->pb);
    return out_.data;
  }

  AVFormatContext* oc_ = nullptr;

 private:
  static constexpr int kIoBuffer = 1 << 16;
  std::uint8_t* ioBuffer_ = nullptr;
  MemoryOutput out_;
  std::vector<AVCodecContext*> codecs_;
};

// Encodes interleaved 16-bit PCM as the muxer's audio stream.
bool AddAudio(Muxer& mux, const char* codecName, const Pcm& pcm, int channels, int rate, int bitRate,
              AVCodecContext** ctxOut, AVStream** streamOut) {
  AVStream* st = nullptr;
  AVCodecContext* c = mux.AddStream(codecName, &st);
  if (!c) return false;
  const AVCodec* codec = c->codec;
  // Uses the codec's first listed sample format. The rate is the input rate when the codec lists
  // it, otherwise the first listed rate. Example: list {48000, 24000} with input 44100 gives
  // 48000.
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  int outRate = rate;
  if (codec->supported_samplerates) {
    outRate = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r)
      if (*r == rate) outRate = rate;
  }
  c->sample_rate = outRate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->bit_rate = bitRate;
  // A time base of 1/outRate makes pts count samples.
  c->time_base = AVRational{1, outRate};
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  avcodec_parameters_from_context(st->codecpar, c);
  st->time_base = c->time_base;
  *ctxOut = c;
  *streamOut = st;
  return true;
}

// Resamples interleaved S16 at `rate` into the encoder's format, layout and rate, then cuts the
// result into encoder frames.
bool WriteAudio(Muxer& mux, AVCodecContext* c, AVStream* st, const Pcm& pcm, int channels, int rate) {
  AVChannelLayout inLayout;
  av_channel_layout_default(&inLayout, channels);
  SwrContext* swr = nullptr;
  swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &inLayout, AV_SAMPLE_FMT_S16,
                      rate, 0, nullptr);
  if (!swr || swr_init(swr) < 0) {
    swr_free(&swr);
    return false;
  }
  // Convert everything at once, then cut it into encoder frames.
  const int inFrames = static_cast<int>(pcm.size() / channels);
  // The rescaled count is rounded up, with 4096 spare frames for the samples the resampler keeps
  // back.
  const int capacity = static_cast<int>(av_rescale_rnd(inFrames, c->sample_rate, rate, AV_ROUND_UP)) + 4096;
  std::uint8_t** planes = nullptr;
  av_samples_alloc_array_and_samples(&planes, nullptr, channels, capacity, c->sample_fmt, 0);
  const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(pcm.data());
  int total = inFrames > 0 ? swr_convert(swr, planes, capacity, &in, inFrames) : 0;
  if (total < 0) total = 0;
  {
    const int bps = av_get_bytes_per_sample(c->sample_fmt);
    const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
    std::uint8_t* tail[8] = {};
    // Planar formats need one tail pointer per channel, offset by total samples. Packed formats
    // need a single pointer, offset by total × channels samples.
    for (int i = 0; i < (planar ? channels : 1); ++i)
      tail[i] = planes[i] + static_cast<std::size_t>(total) * bps * (planar ? 1 : channels);
    // A null input drains the resampler's delayed samples after the converted ones.
    const int more = swr_convert(swr, tail, capacity - total, nullptr, 0);
    if (more > 0) total += more;
  }
  // Codecs with no fixed frame size get 1024 samples per frame.
  const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
  AVFrame* frame = av_frame_alloc();
  bool ok = true;
  for (int at = 0; ok && at < total; at += frameSize) {
    const int n = std::min(frameSize, total - at);
    frame->nb_samples = frameSize;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    av_frame_get_buffer(frame, 0);
    av_samples_copy(frame->data, planes, 0, at, n, channels, c->sample_fmt);
    // The last frame is padded with silence. Codecs that accept any frame size get the true count
    // n instead. Example: total 2500 with 1024-sample frames ends with n = 452.
    if (n < frameSize) {
      av_samples_set_silence(frame->data, n, frameSize - n, channels, c->sample_fmt);
      if (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) frame->nb_samples = n;
    }
    frame->pts = at;
    ok = mux.Encode(c, st, frame);
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  av_freep(&planes[0]);
  av_freep(&planes);
  swr_free(&swr);
  // The final flush is sent only when every frame was encoded.
  return ok && mux.Encode(c, st, nullptr);
}

Bytes EncodeAudioFile(const char* format, const char* codec, const Pcm& pcm, int channels, int rate,
                      int bitRate) {
  Muxer mux(format);
  AVCodecContext* c = nullptr;
  AVStream* st = nullptr;
  // The stream is added and opened before Begin writes the header. Any failure returns empty
  // Bytes.
  if (!mux.oc_ || !AddAudio(mux, codec, pcm, channels, rate, bitRate, &c, &st) || !mux.Begin()) return {};
  if (!WriteAudio(mux, c, st, pcm, channels, rate)) return {};
  return mux.Finish();
}

std::atomic<int> g_scratchSerial{0};

}  // namespace

// Example: frame 3, channel 1 gives 21 + 1000 = 1021, and 1021 − 16384 = −15363. For frame ≥ 0 the
// range is −16384..16383.
std::int16_t CounterSample(std::int64_t frame, int channel) {
  const std::int64_t v = (frame * 7 + channel * 1000) % 32768;
  return static_cast<std::int16_t>(v - 16384);
}

// Interleaved frame by frame, channel 0 first.
Pcm CounterPcm(int frames, int channels) {
  Pcm pcm(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) pcm[static_cast<std::size_t>(f) * channels + c] = CounterSample(f, c);
  return pcm;
}

// Every channel gets the same sample. Amplitude 1.0 peaks at ±32767.
Pcm TonePcm(int frames, int channels, int rate, double hz, double amplitude) {
  Pcm pcm(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    const double v = std::sin(2.0 * M_PI * hz * f / rate) * amplitude * 32767.0;
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<std::size_t>(f) * channels + c] = static_cast<std::int16_t>(std::lrint(v));
  }
  return pcm;
}

// The RIFF size counts WAVE (4), the fmt chunk (24), the data header (8), the samples, and 68 for
// smpl. Example: 100 stereo frames give 400 data bytes and a RIFF size of 436. A smpl chunk is
// added only when loopStart ≥ 0 and loopEnd > loopStart.
Bytes MakeWav(const Pcm& pcm, int channels, int rate, std::int64_t loopStart, std::int64_t loopEnd) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  const bool sampler = loopStart >= 0 && loopEnd > loopStart;
  Bytes b;
  PutTag(b, "RIFF");
  PutLe(b, 4 + 24 + 8 + dataBytes + (sampler ? 8 + 60 : 0), 4);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  PutLe(b, 16, 4);
  PutLe(b, 1, 2);
  PutLe(b, channels, 2);
  PutLe(b, rate, 4);
  PutLe(b, rate * channels * 2, 4);
  PutLe(b, channels * 2, 2);
  PutLe(b, 16, 2);
  PutTag(b, "data");
  PutLe(b, dataBytes, 4);
  for (std::int16_t s : pcm) PutLe(b, static_cast<std::uint16_t>(s), 2);
  if (sampler) {
    PutTag(b, "smpl");
    PutLe(b, 60, 4);
    for (int i = 0; i < 7; ++i) PutLe(b, 0, 4);   // manufacturer .. SMPTE offset
    PutLe(b, 1, 4);                                 // one loop
    PutLe(b, 0, 4);                                 // sampler data
    PutLe(b, 0, 4);                                 // cue point id
    PutLe(b, 0, 4);                                 // forward loop
    PutLe(b, static_cast<std::uint32_t>(loopStart), 4);
    // Example: a loop of 100..200 is stored as 100 and 199.
    PutLe(b, static_cast<std::uint32_t>(loopEnd - 1), 4);   // inclusive
    // Fraction and play count, both zero.
    PutLe(b, 0, 4);
    PutLe(b, 0, 4);
  }
  return b;
}

// Returns empty Bytes when VBR setup at quality 0.4 fails. Audio goes in 1024 frames at a time.
// Once input runs out, wrote(0) marks the end. The loop stops at the end-of-stream page or after
// the closing flush.
Bytes MakeOggVorbis(const Pcm& pcm, int channels, int rate, const std::vector<std::string>& comments) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const auto& text : comments) vorbis_comment_add(&vc, text.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial keeps the output the same from run to run.
  ogg_stream_init(&os, 0x5A5A);
  Bytes out;
  auto putPage = [&out](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComment);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) putPage(og);

  const int frames = static_cast<int>(pcm.size() / channels);
  int at = 0;
  bool done = false;
  while (!done) {
    const int n = std::min(1024, frames - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, n);
      for (int f = 0; f < n; ++f)
        for (int c = 0; c < channels; ++c)
          buffer[c][f] = pcm[static_cast<std::size_t>(at + f) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
      at += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          putPage(og);
          if (ogg_page_eos(&og)) done = true;
        }
      }
    }
    if (n <= 0 && !done) {
      while (ogg_stream_flush(&os, &og) != 0) putPage(og);
      done = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Bytes MakeOggOpus(const Pcm& pcm, int channels, int rate) {
  return EncodeAudioFile("ogg", "libopus", pcm, channels, rate, 96000);
}

Bytes MakeMp3(const Pcm& pcm, int channels, int rate) {
  return EncodeAudioFile("mp3", "libmp3lame", pcm, channels, rate, 128000);
}

namespace {

// One page of an Ogg file: where it starts, its header and body lengths.
struct OggPageAt {
  std::size_t at = 0;
  std::size_t headerLen = 0;
  std::size_t bodyLen = 0;
};

// A page header is 27 bytes plus one lacing byte per segment (count at byte 26), and the lacing
// bytes add up to the body length. Example: lacing 255 and 10 give a 29-byte header and a 265-byte
// body. Parsing stops at the first non-"OggS" data or a truncated page.
std::vector<OggPageAt> OggPages(const Bytes& ogg) {
  std::vector<OggPageAt> pages;
  std::size_t at = 0;
  while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0) {
    OggPageAt page;
    page.at = at;
    const int segments = ogg[at + 26];
    page.headerLen = 27 + static_cast<std::size_t>(segments);
    if (at + page.headerLen > ogg.size()) break;
    for (int i = 0; i < segments; ++i) page.bodyLen += ogg[at + 27 + i];
    if (at + page.headerLen + page.bodyLen > ogg.size()) break;
    pages.push_back(page);
    at += page.headerLen + page.bodyLen;
  }
  return pages;
}

// Recomputes the page's CRC field in place from its current header and body.
void SetOggChecksum(Bytes& ogg, const OggPageAt& page) {
  ogg_page og;
  og.header = ogg.data() + page.at;
  og.header_len = static_cast<long>(page.headerLen);
  og.body = ogg.data() + page.at + page.headerLen;
  og.body_len = static_cast<long>(page.bodyLen);
  ogg_page_checksum_set(&og);
}

}  // namespace

// For WAV, only the rate at offset 24 and the byte rate at offset 28 change. The byte rate is rate
// × block align (from offset 32), capped at UINT32_MAX; example: 48000 × 4 = 192000. For Ogg, the
// rate sits 12 bytes into the first packet. Other input gives empty Bytes. The samples are left as
// they were.
Bytes WithStatedRate(const Bytes& file, std::uint32_t rate) {
  Bytes out = file;
  auto putRate = [&out](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  if (out.size() >= 44 && std::memcmp(out.data(), "RIFF", 4) == 0 && std::memcmp(out.data() + 12, "fmt ", 4) == 0) {
    putRate(24, rate);
    const std::uint32_t blockAlign = out[32] | (out[33] << 8);
    putRate(28, static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{rate} * blockAlign, UINT32_MAX)));
    return out;
  }
  const std::vector<OggPageAt> pages = OggPages(out);
  if (pages.empty()) return {};
  const OggPageAt& first = pages.front();
  const std::size_t packet = first.at + first.headerLen;
  const std::uint8_t* head = out.data() + packet;
  if (first.bodyLen < 16 || (std::memcmp(head, "\x01vorbis", 7) != 0 && std::memcmp(head, "OpusHead", 8) != 0))
    return {};
  putRate(packet + 12, rate);   // in both identification headers, 12 bytes in
  SetOggChecksum(out, first);
  return out;
}

// The granule position is bytes 6–13 of the last page's header, low byte first. −1 becomes eight
// 0xFF bytes.
Bytes WithLastGranule(const Bytes& ogg, std::int64_t granule) {
  Bytes out = ogg;
  const std::vector<OggPageAt> pages = OggPages(out);
  if (pages.empty()) return {};
  const OggPageAt& last = pages.back();
  for (int i = 0; i < 8; ++i) out[last.at + 6 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i));
  SetOggChecksum(out, last);
  return out;
}

Bytes WithOpusChannels(const Bytes& opus, int channels) {
  const std::vector<OggPageAt> pages = OggPages(opus);
  // Accepts only a first page that holds nothing but a 19-byte stereo OpusHead in one segment. The
  // channel count is at byte 9 of that packet.
  if (pages.empty() || channels < 2 || channels > 255) return {};
  const OggPageAt& first = pages.front();
  const std::uint8_t* head = opus.data() + first.at + first.headerLen;
  if (first.bodyLen != 19 || opus[first.at + 26] != 1 || std::memcmp(head, "OpusHead", 8) != 0 || head[9] != 2)
    return {};
  // Version, channels, pre-skip, input rate, gain, the mapping family (1 up
  // to 8 channels, else 255: discrete channels), one coupled stream, and the
  // channel mapping (255: silent).
  Bytes body(head, head + 18);
  body[9] = static_cast<std::uint8_t>(channels);
  body.push_back(channels <= 8 ? 1 : 255);
  body.push_back(1);
  body.push_back(1);
  for (int c = 0; c < channels; ++c) body.push_back(c < 2 ? static_cast<std::uint8_t>(c) : 255);
  // Rebuilds the first page. It keeps the old first 26 header bytes, then sets one segment whose
  // lacing byte is the new body length. Example: 6 channels give 21 + 6 = 27 bytes.
  Bytes out(opus.begin() + first.at, opus.begin() + first.at + 26);
  out.push_back(1);
  out.push_back(static_cast<std::uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // The header length is 28: 27 fixed bytes plus one lacing byte.
  const OggPageAt page{0, 28, body.size()};
  SetOggChecksum(out, page);
  // The remaining pages follow unchanged.
  out.insert(out.end(), opus.begin() + first.at + first.headerLen + first.bodyLen, opus.end());
  return out;
}

std::uint32_t MovieFrameColour(int frame) {
  // Cycles red, green, blue, yellow, white and black. Frame 7 is green.
  static const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFFFFFF, 0x000000};
  return colours[frame % 6];
}

// Video uses libx264 (with fast single-thread options) or mpeg4. The GOP of fps frames gives one
// keyframe per second, and no B-frames keep decode order equal to display order. All video is
// encoded and flushed before the audio, and av_interleaved_write_frame orders packets in the file.
Bytes MakeMp4(const MovieSpec& params) {
  Muxer mux("mp4");
  if (!mux.oc_) return {};
  AVStream* vs = nullptr;
  AVCodecContext* vc = mux.AddStream(params.video == VideoCodec::H264 ? "libx264" : "mpeg4", &vs);
  if (!vc) return {};
  vc->width = params.width;
  vc->height = params.height;
  vc->pix_fmt = AV_PIX_FMT_YUV420P;
  vc->time_base = AVRational{1, params.fps};
  vc->framerate = AVRational{params.fps, 1};
  vc->gop_size = params.fps;
  vc->max_b_frames = 0;
  vc->bit_rate = params.videoBitRate;
  AVDictionary* opts = nullptr;
  if (params.video == VideoCodec::H264) {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
    av_dict_set(&opts, "threads", "1", 0);
  }
  const int rc = avcodec_open2(vc, vc->codec, &opts);
  av_dict_free(&opts);
  if (rc < 0) return {};
  avcodec_parameters_from_context(vs->codecpar, vc);
  vs->time_base = vc->time_base;

  AVCodecContext* ac = nullptr;
  AVStream* as = nullptr;
  const int audioFrames = params.audio == AudioCodec::None ? 0
                          : static_cast<int>(static_cast<std::int64_t>(params.frames) * params.audioRate / params.fps);
  const Pcm tone = TonePcm(audioFrames, 2, params.audioRate, 440.0, 0.3);
  if (params.audio != AudioCodec::None &&
      !AddAudio(mux, params.audio == AudioCodec::Aac ? "aac" : "libmp3lame", tone, 2, params.audioRate, 128000, &ac,
                &as))
    return {};
  if (!mux.Begin()) return {};

  AVFrame* frame = av_frame_alloc();
  frame->format = vc->pix_fmt;
  frame->width = params.width;
  frame->height = params.height;
  av_frame_get_buffer(frame, 0);
  for (int i = 0; i < params.frames; ++i) {
    av_frame_make_writable(frame);
    const std::uint32_t rgb = MovieFrameColour(i);
    const double r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // BT.601 studio range. Red (255,0,0) gives Y 82, U 90, V 240; white gives about 235, 128, 128.
    const int y = static_cast<int>(std::lrint(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    const int u = static_cast<int>(std::lrint(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    const int v = static_cast<int>(std::lrint(128 + 0.439 * r - 0.368 * g - 0.071 * b));
    if (params.textured) {
      for (int row = 0; row < params.height; ++row) {
        std::uint8_t* line = frame->data[0] + row * frame->linesize[0];
        for (int x = 0; x < params.width; ++x) {
          // The unsigned product's top 5 bits add 0–31 of grain. With the i terms, each frame's
          // pattern differs from the last.
          const int h = (x * 37 + row * 91 + i * 13) * 2654435761u >> 27;   // fine grain
          line[x] = static_cast<std::uint8_t>(((x + i * 4) ^ (row + i * 2)) + h);
        }
      }
      // The 4:2:0 chroma planes are half size, rounded up; a height of 5 gives 3 chroma rows.
      for (int row = 0; row < (params.height + 1) / 2; ++row)
        for (int x = 0; x < (params.width + 1) / 2; ++x) {
          frame->data[1][row * frame->linesize[1] + x] = static_cast<std::uint8_t>(128 + ((x + i) & 63) - 32);
          frame->data[2][row * frame->linesize[2] + x] = static_cast<std::uint8_t>(128 + ((row - i) & 63) - 32);
        }
    } else {
      for (int row = 0; row < params.height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, params.width);
      for (int row = 0; row < (params.height + 1) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, (params.width + 1) / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], v, (params.width + 1) / 2);
      }
    }
    // pts counts frames in the 1/fps time base.
    frame->pts = i;
    if (!mux.Encode(vc, vs, frame)) break;
  }
  av_frame_free(&frame);
  // Drains the frames the video encoder still holds before the audio is added.
  mux.Encode(vc, vs, nullptr);
  if (ac) WriteAudio(mux, ac, as, tone, 2, params.audioRate);
  return mux.Finish();
}

// The IHDR states width × height, but the image data holds only 16 zero bytes. Only a 5 × 1 image
// (filter byte plus 15 RGB bytes) is complete. Each chunk gets a CRC-32 over its type and body.
Bytes MakePngStatingSize(std::uint32_t width, std::uint32_t height) {
  auto putBe = [](Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&](const char* type, const Bytes& body) {
    putBe(png, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : typed) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    png.insert(png.end(), typed.begin(), typed.end());
    putBe(png, ~crc);
  };
  Bytes header;
  putBe(header, width);
  putBe(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter, no interlace
  chunk("IHDR", header);
  // One stored deflate block of 16 zero bytes: the filter byte and the first
  // five pixels of the first row.
  Bytes data = {0x78, 0x01, 0x01, 16, 0, 0xEF, 0xFF};
  data.insert(data.end(), 16, 0);
  // Over 16 zero bytes, a stays 1 and b adds a sixteen times, reaching 16.
  putBe(data, (16u << 16) | 1u);   // Adler-32 of the 16 zero bytes
  chunk("IDAT", data);
  chunk("IEND", {});
  return png;
}

// libjpeg encodes a solid-colour RGB picture in memory with its simple progression script. The
// marker walk then counts the scans and finds where the last one starts. Copies of that last scan
// are added until there are `scans` scans, so a count at or below libjpeg's own adds nothing.
Bytes MakeProgressiveJpeg(int width, int height, std::uint32_t rgb, int scans) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[3 * x] = static_cast<JSAMPLE>(rgb >> 16);
    row[3 * x + 1] = static_cast<JSAMPLE>(rgb >> 8);
    row[3 * x + 2] = static_cast<JSAMPLE>(rgb);
  }
  for (int y = 0; y < height; ++y) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes jpeg(mem, mem + memSize);
  std::free(mem);

  // The marker segments in order; each scan's coded data runs up to the next
  // marker (FF followed by a byte other than 00 or a restart number).
  std::size_t lastScan = 0;
  int written = 0;
  // The walk starts after the two-byte SOI. A segment's length includes its own two length bytes,
  // so i advances by 2 + length.
  for (std::size_t i = 2; i + 4 <= jpeg.size();) {
    const std::uint8_t marker = jpeg[i + 1];
    if (marker == 0xD9) break;
    const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    if (marker == 0xDA) {
      lastScan = i;
      ++written;
    }
    i += 2 + length;
    if (marker != 0xDA) continue;
    // Inside scan data, stuffed FF 00 pairs and RST0–RST7 markers do not end the scan.
    while (i + 1 < jpeg.size() &&
           !(jpeg[i] == 0xFF && jpeg[i + 1] != 0x00 && (jpeg[i + 1] < 0xD0 || jpeg[i + 1] > 0xD7)))
      ++i;
  }
  // jpeg_finish_compress ends the file with the end-of-image marker, so the last two bytes are
  // dropped here and added back at the end.
  const std::size_t end = jpeg.size() - 2;   // the end-of-image marker
  const Bytes last(jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int n = written; n < scans; ++n) out.insert(out.end(), last.begin(), last.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

Bytes WithUndecodableLastScan(Bytes jpeg) {
  // One component, numbered 200 (the picture's are 1, 2 and 3), tables 0.
  static const std::uint8_t kScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 200, 0x00, 0x00, 0x3F, 0x00, 0x00};
  // Goes just before the final two bytes (the end-of-image marker). The scan header is 8 bytes
  // long, with spectral range 0–63, and no coded data follows.
  jpeg.insert(jpeg.end() - 2, std::begin(kScan), std::end(kScan));
  return jpeg;
}

// A failure to create the parent folders is ignored here. False when the open or the write fails.
bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// The process id, a per-process serial and 24 random bits keep names apart across processes and
// within one. The throwing create_directories overload reports a failure as an exception.
ScratchDir::ScratchDir(const std::string& tag) {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("novel_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(g_scratchSerial++) + "_" +
           std::to_string(rd() & 0xFFFFFF));
  std::filesystem::create_directories(path_);
}

// Removal errors are swallowed, so the destructor never throws.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace media_fixtures
