// Movie graphs: a movie file read through the content layer's file table,
// demuxed and decoded ahead on a worker thread with FFmpeg, its audio played
// through the mixer, and its frames shown by the audio clock (in test mode by
// the virtual clock).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "content/file_access.h"
#include "core/codepage.h"
#include "core/log.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "mixer.h"
#include "movie.h"
#include "stereo_ring.h"
#include "surface.h"

namespace kit {
namespace {

// VideoHasRoom lets the worker decode only while fewer than this many frames are queued, counted
// after superseded ones are dropped.
constexpr int kVideoQueue = 6;            // decoded frames held ahead
// The sound ring holds this many seconds at the mixer rate: at 44100 Hz that is 176400 stereo
// frames.
constexpr int kAudioRingSeconds = 4;

// Read before each sound packet in WorkerLoop's decodeOne; SetMovieWorkerPauseForTest stores it,
// clamped to zero or more.
std::atomic<int> g_workerPauseMs{0};

void Log(const std::string& text) { KitLog(("movie: " + text + "\n").c_str()); }

// The movie's sound: a ring of mixer-rate stereo frames filled by the worker.
//
// In test mode the mixer fills it for the virtual clock before each pass, as
// it does a streamed sound: Refill waits until the worker has decoded a whole
// pass ahead or has ended, so a busy machine never mixes a hole. It waits no
// longer when the worker cannot reach more sound before movie frames are
// taken (the demuxer's holding limit), which only the main thread does.
class MovieAudioVoice : public Voice {
 public:
  // Swresample already writes frames at the mixer rate, so the voice's rate equals the device rate
  // and the mixer's resampler copies them unchanged.
  MovieAudioVoice(int mixerRate, bool testMode)
      : ring_(static_cast<std::size_t>(mixerRate) * kAudioRingSeconds), testMode_(testMode) {
    rate = mixerRate;
  }

  int Produce(std::int16_t* out, int frames) override { return ring_.Read(out, frames); }
  // A ring that is empty while done_ is still false reports not finished, so a short Produce reads
  // as a momentary starve rather than the end.
  bool Finished() const override { return done_.load() && Buffered() == 0; }
  // Streams is true only in test mode, so the mixer calls Refill before its passes there; on a
  // device the worker fills the ring on its own.
  bool Streams() const override { return testMode_; }
  void Refill() override {
    if (!testMode_) return;
    std::unique_lock<std::mutex> guard(fillLock_);
    // With kChunkFrames of 1024, Refill returns once 1024 frames are buffered, or the worker has
    // marked the end or a stall.
    filled_.wait(guard, [this] {
      return Buffered() >= static_cast<std::size_t>(Mixer::kChunkFrames) || done_.load() || stalled_.load();
    });
  }

  std::size_t Space() const { return ring_.Space(); }
  std::size_t Buffered() const { return ring_.Buffered(); }
  // Worker side: appends up to Space() frames.
  void Push(const std::int16_t* in, std::size_t frames) {
    ring_.Write(in, frames);
    // New sound clears the stall, so a later Refill waits again for a full pass instead of
    // returning on an old stall.
    stalled_.store(false);
    Notify();
  }
  // Worker side: no more sound will come (until Reset).
  void MarkDone() {
    done_.store(true);
    Notify();
  }
  // Worker side: sound is wanted but out of reach for now.
  void MarkStalled() {
    stalled_.store(true);
    Notify();
  }
  std::uint64_t Consumed() const { return ring_.Consumed(); }
  // Play calls this after removing the voice from the mixer; clearing done_ and stalled_ makes
  // Finished false and Refill wait afresh.
  void Reset() {
    ring_.Clear();
    done_.store(false);
    stalled_.store(false);
  }

 private:
  void Notify() {
    { std::lock_guard<std::mutex> guard(fillLock_); }   // a waiter between test and wait sees the change
    filled_.notify_all();
  }

  StereoRing ring_;
  bool testMode_;
  std::atomic<bool> done_{false};
  std::atomic<bool> stalled_{false};
  std::mutex fillLock_;
  std::condition_variable filled_;
};

// ptsMs is the frame's display time in milliseconds from the stream's start; pixels holds width
// times height BGRA values written by sws_scale.
struct VideoFrame {
  std::int64_t ptsMs = 0;
  std::vector<std::uint32_t> pixels;
};

// The worker thread fills queue_ and the sound ring; Update and State on the main thread take
// frames by the clock and publish it through clockMs_, which the worker reads to drop frames that
// are already late.
class Movie : public FrameSource {
 public:
  ~Movie() override { Close(); }

  bool Open(const char* path);
  void Update(Surface& target) override;
  int Play();
  int State();
  // Voice::volume is atomic, so the voice's volume is set here without the mixer lock; the stored
  // value also reaches a voice made later in Open.
  void SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 255);
    if (audio_) audio_->volume = volume_;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Close();
  void StopWorker();
  void WorkerLoop();
  bool DecodeVideo(AVFrame* frame);
  bool DecodeAudio(AVFrame* frame);   // null: flush the resampler
  void DropSuperseded();
  bool VideoHasRoom();
  bool AudioWanted() const;
  void FlushDecoders();
  std::int64_t ClockMs();
  // Test mode: waits until the worker has what the clock asks for.
  void WaitForClock(std::unique_lock<std::mutex>& guard, std::int64_t clock);

  static int ReadPacket(void* opaque, std::uint8_t* buf, int size);
  static std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence);

  // Demuxing and decoding (the worker's while it runs).
  FileHandle file_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audioCodec_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  int width_ = 0, height_ = 0;
  std::int64_t frameMs_ = 33;
  std::int64_t lastEndMs_ = 0;
  bool videoFlushed_ = false;
  std::vector<std::int16_t> audioTmp_;

  std::shared_ptr<MovieAudioVoice> audio_;
  int volume_ = 255;
  bool testMode_ = false;

  // Shared with the worker.
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<VideoFrame> queue_;
  std::vector<std::vector<std::uint32_t>> spare_;   // pixel buffers to reuse
  std::thread worker_;
  bool quit_ = false;
  bool eof_ = false;
  std::atomic<std::int64_t> clockMs_{0};

  // Main thread.
  bool playing_ = false;
  bool started_ = false;
  int startMs_ = 0;
  std::chrono::steady_clock::time_point startWall_;
  std::int64_t audioClockMs_ = 0;
  std::chrono::steady_clock::time_point audioClockWall_;
};

// Returning AVERROR_EOF for zero bytes read makes avformat stop at the end of the stream instead
// of reading again.
int Movie::ReadPacket(void* opaque, std::uint8_t* buf, int size) {
  auto* m = static_cast<Movie*>(opaque);
  if (size <= 0) return 0;
  const std::uint32_t n = ReadFileStream(buf, 1, static_cast<std::uint32_t>(size), m->file_);
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

std::int64_t Movie::SeekPacket(void* opaque, std::int64_t offset, int whence) {
  auto* m = static_cast<Movie*>(opaque);
  // Forced seeks are handled the same way as plain ones.
  whence &= ~AVSEEK_FORCE;
  // For the size query the stream goes to its end (whence 2), reads that position, then returns to
  // where it was; -1 when the end cannot be reached.
  if (whence == AVSEEK_SIZE) {
    const std::int64_t here = TellFileStream(m->file_);
    if (SeekFileStream(m->file_, 0, 2) != 0) return -1;
    const std::int64_t size = TellFileStream(m->file_);
    SeekFileStream(m->file_, here, 0);
    return size;
  }
  // Any other whence is refused; a good seek returns the new position, as avio expects.
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (SeekFileStream(m->file_, offset, whence) != 0) return -1;
  return TellFileStream(m->file_);
}

bool Movie::Open(const char* path) {
  // Test mode sets single-threaded decoding, waiting Refills and the virtual clock for this movie.
  testMode_ = kit::test::IsTestMode();
  av_log_set_level(AV_LOG_FATAL);   // damaged input is reported through the kit's log
  const std::u16string wide = core::SjisToUtf16(path);
  file_ = OpenFileStream(wide.c_str(), 0, 1, 0);
  if (!file_) {
    Log("cannot open " + core::SjisToUtf8(path));
    return false;
  }
  constexpr int kIoBuffer = 1 << 16;
  // The buffer comes from av_malloc because avio owns and may replace it; Close frees whatever
  // io_->buffer then points to.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  io_ = avio_alloc_context(buffer, kIoBuffer, 0, this, &Movie::ReadPacket, nullptr, &Movie::SeekPacket);
  format_ = avformat_alloc_context();
  // On any early false return the partly built state is released by Close, which the destructor
  // runs when LoadMovieGraph drops the movie.
  if (!io_ || !format_) return false;
  format_->pb = io_;
  // With this flag avformat_close_input leaves pb alone, which is why Close frees io_ itself.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
    format_ = nullptr;   // freed by the failed open
    Log("not a movie: " + core::SjisToUtf8(path));
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;

  const AVCodec* videoCodec = nullptr;
  videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
  if (videoIndex_ < 0 || !videoCodec) {
    Log("no video stream in " + core::SjisToUtf8(path));
    return false;
  }
  video_ = avcodec_alloc_context3(videoCodec);
  avcodec_parameters_to_context(video_, format_->streams[videoIndex_]->codecpar);
  // One thread in test mode keeps decoding in order on the worker; 0 lets FFmpeg choose.
  video_->thread_count = testMode_ ? 1 : 0;
  // Each side is limited to 1..8192, so one converted frame is at most 8192 x 8192 x 4 bytes, 256
  // MiB.
  if (avcodec_open2(video_, videoCodec, nullptr) < 0 || video_->width <= 0 || video_->height <= 0 ||
      video_->width > 8192 || video_->height > 8192) {
    Log("cannot decode the video of " + core::SjisToUtf8(path));
    return false;
  }
  width_ = video_->width;
  height_ = video_->height;
  const AVRational fps = av_guess_frame_rate(format_, format_->streams[videoIndex_], nullptr);
  // At 30000/1001 fps this gives 1000 x 1001 / 30000 = 33 ms after integer division; an unknown
  // rate keeps the 33 ms default, and the result is never below 1.
  if (fps.num > 0 && fps.den > 0) frameMs_ = std::max<std::int64_t>(1, 1000LL * fps.den / fps.num);

  const AVCodec* audioCodec = nullptr;
  // The sound stream related to the video one is used only when the mixer is running; otherwise
  // audioIndex_ is -1 and the movie plays silent.
  audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, &audioCodec, 0);
  Mixer& mixer = Mixer::Get();
  if (audioIndex_ >= 0 && audioCodec && mixer.Started()) {
    audioCodec_ = avcodec_alloc_context3(audioCodec);
    avcodec_parameters_to_context(audioCodec_, format_->streams[audioIndex_]->codecpar);
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // The resampler turns the codec's layout, sample format and rate into interleaved 16-bit
    // stereo at the mixer rate, the form the ring stores.
    if (avcodec_open2(audioCodec_, audioCodec, nullptr) < 0 ||
        swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, mixer.Rate(), &audioCodec_->ch_layout,
                            audioCodec_->sample_fmt, audioCodec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      Log("the sound of " + core::SjisToUtf8(path) + " cannot be decoded; playing without it");
      // The movie still opens: with audioIndex_ at -1 the worker drops sound packets and audio_
      // stays null.
      avcodec_free_context(&audioCodec_);
      swr_free(&swr_);
      audioIndex_ = -1;
    } else {
      audio_ = std::make_shared<MovieAudioVoice>(mixer.Rate(), testMode_);
      audio_->volume = volume_;
    }
  } else {
    audioIndex_ = -1;
  }
  return true;
}

void Movie::Close() {
  // The worker is joined first so no thread touches the decoders or the ring while they are freed,
  // and the voice leaves the mixer before the contexts go.
  StopWorker();
  if (audio_) Mixer::Get().RemoveVoice(audio_.get());
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audioCodec_);
  if (format_) avformat_close_input(&format_);
  if (io_) {
    // av_freep frees the buffer that avio holds at this point.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (file_) {
    CloseFileStream(file_);
    file_ = 0;
  }
}

void Movie::StopWorker() {
  {
    // quit_ is set under lock_ so a worker waiting on changed_ sees it when notified; it is reset
    // after the join so a later Play can start a new worker.
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  quit_ = false;
}

// Drops queued frames that a newer due frame supersedes. Under lock_.
void Movie::DropSuperseded() {
  // With the clock at 100 and queued frames at 40, 73 and 106, the frame at 40 goes because 73 is
  // also due; 106 is not due, so 73 stays in front to be shown.
  const std::int64_t clock = clockMs_.load();
  while (queue_.size() >= 2 && queue_[1].ptsMs <= clock) queue_.pop_front();
}

bool Movie::VideoHasRoom() {
  std::lock_guard<std::mutex> guard(lock_);
  // Dropping first keeps frames that are already late from holding the queue full.
  DropSuperseded();
  return static_cast<int>(queue_.size()) < kVideoQueue;
}

bool Movie::AudioWanted() const {
  // More sound is decoded only while a quarter second of ring space is free: 11025 frames at 44100
  // Hz.
  return audio_ && audio_->Space() >= static_cast<std::size_t>(Mixer::Get().Rate() / 4);
}

bool Movie::DecodeVideo(AVFrame* frame) {
  const AVStream* stream = format_->streams[videoIndex_];
  // The best-effort timestamp is preferred; minus the stream's start time and rescaled to
  // milliseconds, pts 9000 in a 1/90000 time base gives 100 ms.
  std::int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = frame->pts;
  std::int64_t ms = 0;
  if (pts != AV_NOPTS_VALUE) {
    if (stream->start_time != AV_NOPTS_VALUE) pts -= stream->start_time;
    ms = av_rescale_q(pts, stream->time_base, AVRational{1, 1000});
  } else {
    // A frame without any timestamp is placed at the end of the latest frame so far.
    ms = lastEndMs_;
  }
  // lastEndMs_ is where the latest frame ends; State ends playback only once the clock reaches it.
  lastEndMs_ = std::max(lastEndMs_, ms + frameMs_);

  VideoFrame out;
  out.ptsMs = ms;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Reusing a buffer handed back by Update saves an allocation; the resize keeps it at width
    // times height.
    if (!spare_.empty()) {
      out.pixels = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  out.pixels.resize(static_cast<std::size_t>(width_) * height_);
  // The cached context is rebuilt only when the source size or format changes; output is always
  // scaled to the size read in Open, so every frame fits the graph.
  sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                              width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
  // Rows are packed: four bytes per pixel and no padding.
  int dstStride[4] = {width_ * 4, 0, 0, 0};
  sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A stopping worker leaves the frame unqueued and returns false, which ends its loop.
    if (quit_) return false;
    queue_.push_back(std::move(out));
  }
  // Wakes WaitForClock in Update or State.
  changed_.notify_all();
  return true;
}

bool Movie::DecodeAudio(AVFrame* frame) {
  // With a null frame, 0 input samples asks how much the resampler still holds, for the final
  // flush.
  const int maxOut = swr_get_out_samples(swr_, frame ? frame->nb_samples : 0);
  if (maxOut <= 0) return true;
  // Two shorts per stereo frame.
  audioTmp_.resize(static_cast<std::size_t>(maxOut) * 2);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(audioTmp_.data())};
  const int n = frame ? swr_convert(swr_, out, maxOut, const_cast<const std::uint8_t**>(frame->extended_data),
                                    frame->nb_samples)
                      : swr_convert(swr_, out, maxOut, nullptr, 0);
  std::size_t done = 0;
  // Converted frames go into the ring in pieces as space frees up; on a device the worker waits in
  // 10 ms slices for the mixer to drain it, and returns false if told to quit.
  while (n > 0 && done < static_cast<std::size_t>(n)) {
    if (audio_->Space() == 0) {
      if (testMode_) break;   // nothing pulls ahead of the virtual clock: drop rather than stall
      std::unique_lock<std::mutex> guard(lock_);
      if (quit_) return false;
      changed_.wait_for(guard, std::chrono::milliseconds(10));
      continue;
    }
    const std::size_t take = std::min(static_cast<std::size_t>(n) - done, audio_->Space());
    audio_->Push(audioTmp_.data() + 2 * done, take);
    done += take;
  }
  return true;
}

// Demuxes into one packet queue per stream and decodes each stream as its
// output has room, so a long run of one stream's packets never starves the
// other (the audio drives the clock).
void Movie::WorkerLoop() {
  // Each pass does one step in priority order: decode video, decode sound, demux a packet, flush
  // the sound decoder, take one delayed video frame, or wait.
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::deque<AVPacket*> videoPackets, audioPackets;
  std::size_t heldBytes = 0;
  // Packets held ahead total at most 256 MiB; at the limit only decoding frees room.
  constexpr std::size_t kMaxHeldBytes = 256u << 20;
  // Without a sound decoder the loop ends when the video does.
  bool demuxDone = false, videoDone = false, audioDone = !audioCodec_;
  bool running = true;

  // Takes one packet, uncounts its bytes, sends it and drains every frame the decoder then gives,
  // stopping when DecodeVideo or DecodeAudio returns false on quit.
  auto decodeOne = [&](AVCodecContext* codec, std::deque<AVPacket*>& packets, bool isVideo) {
    if (const int pause = g_workerPauseMs.load(); pause > 0 && !isVideo)
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    AVPacket* p = packets.front();
    packets.pop_front();
    heldBytes -= static_cast<std::size_t>(std::max(p->size, 0));
    avcodec_send_packet(codec, p);   // a damaged packet is skipped
    av_packet_free(&p);
    while (running && avcodec_receive_frame(codec, frame) == 0) {
      running = isVideo ? DecodeVideo(frame) : DecodeAudio(frame);
      av_frame_unref(frame);
    }
  };

  while (running && !(videoDone && audioDone)) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (quit_) break;
    }
    // Room is checked again each pass; the video check also drops frames the clock has passed.
    const bool videoRoom = !videoDone && VideoHasRoom();
    const bool audioRoom = !audioDone && AudioWanted();
    if (videoRoom && !videoPackets.empty()) {
      decodeOne(video_, videoPackets, true);
    } else if (audioRoom && !audioPackets.empty()) {
      decodeOne(audioCodec_, audioPackets, false);
    } else if (!demuxDone && (videoRoom || audioRoom) && heldBytes < kMaxHeldBytes) {
      if (av_read_frame(format_, packet) < 0) {
        demuxDone = true;
        continue;
      }
      // Packets of other streams, or of a sound stream without a decoder, are dropped; the clone
      // keeps its own reference while packet is unreffed for reuse.
      if (packet->stream_index == videoIndex_ || (packet->stream_index == audioIndex_ && audioCodec_)) {
        heldBytes += static_cast<std::size_t>(std::max(packet->size, 0));
        (packet->stream_index == videoIndex_ ? videoPackets : audioPackets).push_back(av_packet_clone(packet));
      }
      av_packet_unref(packet);
    } else if (demuxDone && !audioDone && audioPackets.empty()) {
      // A null packet drains the sound decoder, DecodeAudio(nullptr) then empties the resampler,
      // and MarkDone lets Finished and Refill see the end.
      avcodec_send_packet(audioCodec_, nullptr);
      while (running && avcodec_receive_frame(audioCodec_, frame) == 0) {
        running = DecodeAudio(frame);
        av_frame_unref(frame);
      }
      if (running) DecodeAudio(nullptr);   // what the resampler still holds
      audioDone = true;
      audio_->MarkDone();
    } else if (demuxDone && !videoDone && videoPackets.empty() && videoRoom) {
      // Decoder delay: frames still inside the decoder, one at a time.
      if (!videoFlushed_) {
        // The null packet is sent once; videoFlushed_ keeps it sent while the remaining frames
        // come out one per pass, each gated by video room.
        avcodec_send_packet(video_, nullptr);
        videoFlushed_ = true;
      }
      // A non-zero result, such as the drained decoder's end, marks the video done.
      if (avcodec_receive_frame(video_, frame) == 0) {
        running = DecodeVideo(frame);
        av_frame_unref(frame);
      } else {
        videoDone = true;
      }
    } else {
      // Sound still wanted here means the packets held ahead reached their
      // limit before the next sound packet: only taken frames make room.
      if (audioRoom) audio_->MarkStalled();
      // Waits 10 ms, or less if Update takes a frame or StopWorker sets quit_.
      std::unique_lock<std::mutex> guard(lock_);
      if (!quit_) changed_.wait_for(guard, std::chrono::milliseconds(10));
    }
  }
  // Packets still held when the worker quits early are freed here.
  for (AVPacket* p : videoPackets) av_packet_free(&p);
  for (AVPacket* p : audioPackets) av_packet_free(&p);
  // Marking the end again releases any test-mode Refill still waiting once the worker has gone.
  if (audio_) audio_->MarkDone();
  av_frame_free(&frame);
  av_packet_free(&packet);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under lock_ so WaitForClock's predicate sees it; State needs it to end playback.
    eof_ = true;
  }
  changed_.notify_all();
}

void Movie::FlushDecoders() {
  // Seeks the default stream back to 0 and empties both decoders so no frame from before the seek
  // comes out.
  av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(video_);
  if (audioCodec_) avcodec_flush_buffers(audioCodec_);
}

int Movie::Play() {
  // A call while already playing does nothing and returns 0.
  if (playing_) return 0;
  // A replay stops the worker before rewinding the decoders, and takes the voice out of the mixer
  // before its ring is cleared.
  if (started_) {
    // Again after the end (or a stop): from the start.
    StopWorker();
    FlushDecoders();
    queue_.clear();
    eof_ = false;
    lastEndMs_ = 0;
    videoFlushed_ = false;
    if (audio_) {
      Mixer::Get().RemoveVoice(audio_.get());
      audio_->Reset();
      audio_->ResetResampler();
    }
  }
  Mixer& mixer = Mixer::Get();
  // Mixing the virtual time elapsed so far first keeps it from being charged to the voice added
  // below.
  mixer.SyncToClock();
  started_ = true;
  playing_ = true;
  startMs_ = testMode_ ? kit::test::Now() : 0;
  startWall_ = std::chrono::steady_clock::now();
  audioClockMs_ = 0;
  audioClockWall_ = startWall_;
  clockMs_ = 0;
  if (audio_) {
    // ended and playing are set before AddVoice so the mixer takes the voice as a fresh play.
    audio_->ended = false;
    audio_->playing = true;
    mixer.AddVoice(audio_);
  }
  // The worker starts last, after every field it reads has been reset.
  worker_ = std::thread([this] { WorkerLoop(); });
  return 0;
}

// Test mode uses virtual milliseconds since Play. Otherwise the clock is the sound consumed: 88200
// frames at 44100 Hz give 2000 ms; once the sound is finished, wall time is added to its last
// reading, and a movie without sound uses wall time since Play.
std::int64_t Movie::ClockMs() {
  if (testMode_) return static_cast<std::int64_t>(kit::test::Now()) - startMs_;
  const auto now = std::chrono::steady_clock::now();
  auto since = [now](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
  };
  if (!audio_) return since(startWall_);
  if (!audio_->Finished()) {
    audioClockMs_ = static_cast<std::int64_t>(audio_->Consumed() * 1000 / Mixer::Get().Rate());
    audioClockWall_ = now;
    return audioClockMs_;
  }
  return audioClockMs_ + since(audioClockWall_);
}

// In test mode, waits (lock_ released meanwhile) until the last queued frame is later than the
// clock, so the frame due now has surely been decoded, or until the worker has ended.
void Movie::WaitForClock(std::unique_lock<std::mutex>& guard, std::int64_t clock) {
  if (!testMode_) return;
  changed_.wait(guard, [&] {
    if (eof_) return true;
    return !queue_.empty() && queue_.back().ptsMs > clock;
  });
}

void Movie::Update(Surface& target) {
  // A surface of another size is resized to the movie's and filled with opaque black.
  if (target.width != width_ || target.height != height_) {
    target.Resize(width_, height_);
    std::fill(target.pixels.begin(), target.pixels.end(), 0xFF000000u);
  }
  // Before the first Play nothing is shown.
  if (!started_) return;
  Mixer::Get().SyncToClock();
  // Once playing_ is false the clock stays where it stopped.
  const std::int64_t clock = playing_ ? ClockMs() : clockMs_.load();
  clockMs_ = clock;
  // The worker may be waiting for room; the new clock lets it drop late frames.
  changed_.notify_all();
  std::unique_lock<std::mutex> guard(lock_);
  if (playing_) WaitForClock(guard, clock);
  DropSuperseded();
  // With no frame due yet, the surface keeps the previous picture.
  if (queue_.empty() || queue_.front().ptsMs > clock) return;
  VideoFrame frame = std::move(queue_.front());
  queue_.pop_front();
  // The converter writes opaque pixels: the frame's buffer becomes the
  // graph's, and the graph's old one goes back to the worker.
  if (target.stride == width_ && frame.pixels.size() == target.pixels.size()) {
    target.pixels.swap(frame.pixels);
    // At most two spare buffers are kept for the worker; others are freed.
    if (spare_.size() < 2) spare_.push_back(std::move(frame.pixels));
  } else {
    // The copy covers the smaller of the two buffers, four bytes per pixel.
    std::memcpy(target.pixels.data(), frame.pixels.data(), std::min(frame.pixels.size(), target.pixels.size()) * 4);
  }
  guard.unlock();
  changed_.notify_all();
}

// Returns 1 while playing, otherwise 0. Playback ends once the worker has ended, the clock has
// reached the last frame's end and, on a device with sound, the voice has finished.
int Movie::State() {
  if (!playing_) return 0;
  Mixer::Get().SyncToClock();
  const std::int64_t clock = ClockMs();
  clockMs_ = clock;
  changed_.notify_all();
  std::unique_lock<std::mutex> guard(lock_);
  WaitForClock(guard, clock);
  if (eof_ && clock >= lastEndMs_ && (testMode_ || !audio_ || audio_->Finished())) {
    playing_ = false;
    // lock_ is released before the mixer lock is taken, so this path never holds both.
    guard.unlock();
    if (audio_) {
      std::lock_guard<std::mutex> mixGuard(Mixer::Get().Lock());
      audio_->playing = false;
    }
  }
  return playing_ ? 1 : 0;
}

// The movie of a graph handle (null for anything else), kept alive by the
// returned owner while it is used.
std::shared_ptr<Movie> GetMovie(int graph) {
  auto g = GetGraph(graph);
  if (!g || !g->frames) return nullptr;
  // Graphs whose frame source is not a Movie give null.
  return std::dynamic_pointer_cast<Movie>(g->frames);
}

}  // namespace

// Negative pauses become 0.
void SetMovieWorkerPauseForTest(int milliseconds) { g_workerPauseMs = std::max(milliseconds, 0); }

int LoadMovieGraph(const char* path) {
  // A null or empty path gives -1.
  if (!path || !*path) return -1;
  auto movie = std::make_shared<Movie>();
  if (!movie->Open(path)) return -1;
  auto graph = std::make_shared<Graph>();
  // The graph starts at the movie's size, opaque black until the first frame is shown.
  graph->hasAlpha = false;
  graph->surface.Resize(movie->Width(), movie->Height());
  std::fill(graph->surface.pixels.begin(), graph->surface.pixels.end(), 0xFF000000u);
  graph->frames = movie;
  return AddGraph(std::move(graph));
}

}  // namespace kit

// playType and the last argument are ignored; a handle that is not a movie graph gives -1.
int PlayGraphMovie(int graph, int /*playType*/, int /*reserved*/) {
  auto movie = kit::GetMovie(graph);
  return movie ? movie->Play() : -1;
}

// 1 while playing, 0 when stopped or ended, -1 for a handle that is not a movie graph.
int GetGraphMovieState(int graph) {
  auto movie = kit::GetMovie(graph);
  return movie ? movie->State() : -1;
}

// The volume is clamped to 0..255 by SetVolume.
int SetGraphMovieVolume(int volume, int graph) {
  auto movie = kit::GetMovie(graph);
  if (!movie) return -1;
  movie->SetVolume(volume);
  return 0;
}
