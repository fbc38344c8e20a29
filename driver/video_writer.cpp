/*
 * Turns finished pages into one MP4, WebM, MKV or GIF file with FFmpeg. video_open sets up the
 * output file, container, encoder and picture buffers, in that order, and writes the header. Each
 * page then passes through video_prepare_frame, which lays it out as the encoder's pixels in a
 * flat run of bytes, and video_add_prepared, which copies that run back into the writer's frame,
 * stamps it and encodes it. video_finish flushes the encoder and puts the file in place;
 * video_abandon drops it. The first failure stays in the writer's `problem` and stops later
 * frames.
 */
#include "driver/video_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "base/path_text.h"
#include "image/convert.h"
#include "platform/output_file.h"

namespace {

// The replay's own rate, which one video frame per replay frame keeps.
constexpr int kReplayFramesPerSecond = 20;
// A GIF delay is in hundredths; browsers stretch one under 2, so a frame
// never lasts less than 5 (one replay frame at speed 1).
constexpr int kGifHundredthsPerFrame = 5;
constexpr int kAvioBufferBytes = 1 << 16;

// One row per format, read by the set-up and the settings checks alike. The encoder is looked up
// by name where one is given, otherwise by codec id.
struct FormatInfo {
  VideoFormat format;
  const char* extension;
  const char* muxer;
  AVCodecID codec;
  const char* encoder;  // nullptr: FFmpeg's own for `codec`
  AVPixelFormat pixels;
  int crf_scale;  // the encoder's worst CRF; 0 for no quality setting
};

// AV_PIX_FMT_0RGB32 is the page's own layout (blue, green, red, one byte
// unused), so FFV1 takes the composited page as it is.
const FormatInfo kFormats[] = {
    {VideoFormat::mp4, ".mp4", "mp4", AV_CODEC_ID_H264, "libx264", AV_PIX_FMT_YUV420P, 51},
    {VideoFormat::webm, ".webm", "webm", AV_CODEC_ID_VP9, "libvpx-vp9", AV_PIX_FMT_YUV420P, 63},
    {VideoFormat::mkv, ".mkv", "matroska", AV_CODEC_ID_FFV1, nullptr, AV_PIX_FMT_0RGB32, 0},
    {VideoFormat::gif, ".gif", "gif", AV_CODEC_ID_GIF, nullptr, AV_PIX_FMT_PAL8, 0},
};

// VideoFormat::none has no row and gives nullptr; video_settings_problem refuses it first, so the
// writer's `info` is set once video_open goes on.
const FormatInfo* format_info(VideoFormat format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

// 4:2:0 keeps one colour sample for each 2x2 block, hence the even sizes, the scaler and the
// BT.709 tags asked for where this is true.
bool subsampled(const FormatInfo& f) { return f.pixels == AV_PIX_FMT_YUV420P; }

// How a GIF shows a speed: each replay frame for longer, or every n-th
// frame at the shortest delay. {0, 0} for a speed it cannot show.
struct GifPace {
  int hundredths;
  int step;
};

// Exact comparison works because the speeds on offer are powers of two, which a double holds
// exactly. Speed 4 gives {5, 4}: every fourth page, for 0.05 s. Speed 0.25 gives {20, 1}, since
// 0.25 * 4 == 1: every page, for 0.2 s.
GifPace gif_pace(double speed) {
  for (const int step : {2, 4, 8})
    if (speed == step) return {kGifHundredthsPerFrame, step};
  for (const int slower : {1, 2, 4})
    if (speed * slower == 1.0) return {kGifHundredthsPerFrame * slower, 1};
  return {0, 0};
}

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's write callback. write() may take only part of the buffer, so it loops until all is out;
// a signal's interruption is retried, and a return of 0 counts as an error so that the loop cannot
// spin.
int write_packet(void* opaque, uint8_t* bytes, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return size;
}

// FFmpeg's seek callback, which lets a muxer go back and fill in sizes it learns late. AVSEEK_SIZE
// asks for the file's length and must not move the position; AVSEEK_FORCE is masked off because
// lseek does not know it.
int64_t seek_file(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info;
    return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

// Owns its FFmpeg objects through raw pointers, freed in the destructor. The output file is
// settled separately: video_finish or video_abandon deals with `out` before deleting the writer.
struct VideoWriter {
  VideoSettings settings{};
  const FormatInfo* info = nullptr;
  OutputFile out;
  AVFormatContext* container = nullptr;
  AVIOContext* io = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  OwnedImage composited;
  Palette levels{};
  // Stays {0, 0} for a speed a GIF cannot show, which other formats may have, so `step` is a
  // divisor for GIFs only.
  GifPace gif{};
  int64_t pages = 0;  // pages handed in
  // In the encoder's time base: hundredths of a second for a GIF, whole frames for the others.
  int64_t next_pts = 0;
  std::string problem;

  // Runs on half-opened writers too, so members may still be null. The I/O buffer is freed through
  // io->buffer, as FFmpeg may have replaced the one it was given, and before its context, which
  // does not free it.
  ~VideoWriter() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (container != nullptr) avformat_free_context(container);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

namespace {

// Keeps the first reason only, since later failures tend to follow from it. A negative code adds
// FFmpeg's own text; 0 means there is none. Returns false so that callers can return it directly.
bool fail(VideoWriter* w, const std::string& what, int code) {
  if (w->problem.empty()) w->problem = what + (code < 0 ? ": " + av_text(code) : "");
  return false;
}

// The packets the encoder has ready, into the container.
bool drain(VideoWriter* w) {
  for (;;) {
    const int got = avcodec_receive_packet(w->codec, w->packet);
    // EAGAIN means the encoder wants more frames, EOF that a flush is complete; neither is a
    // failure.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return fail(w, "cannot encode the video", got);
    // Writing the header may change the stream's time base, so times are converted from the
    // encoder's units for each packet.
    av_packet_rescale_ts(w->packet, w->codec->time_base, w->stream->time_base);
    w->packet->stream_index = w->stream->index;
    // Takes over the packet's data and leaves the packet blank, ready for the next turn of the
    // loop.
    const int written = av_interleaved_write_frame(w->container, w->packet);
    if (written < 0) return fail(w, "cannot write the video", written);
  }
}

void set_encoder_options(VideoWriter* w, AVDictionary** options) {
  const int crf = video_crf(w->settings.format, w->settings.quality);
  // The formats without a quality setting give -1 and get no "crf" entry.
  if (crf >= 0) av_dict_set_int(options, "crf", crf, 0);
  switch (w->settings.format) {
    case VideoFormat::mp4:
      av_dict_set(options, "preset", "medium", 0);
      // The encoder's own threads on every core, as the ffmpeg program
      // runs it; a lossy file's bytes then follow the machine's core count.
      av_dict_set(options, "threads", "0", 0);
      break;
    case VideoFormat::webm:
      // Constant quality: no bit rate to keep to.
      av_dict_set(options, "b", "0", 0);
      av_dict_set(options, "deadline", "good", 0);
      av_dict_set(options, "cpu-used", "4", 0);
      av_dict_set(options, "row-mt", "1", 0);
      av_dict_set(options, "threads", "0", 0);
      break;
    case VideoFormat::mkv:
      // FFV1 version 3 codes a frame in slices; slicecrc gives each its own checksum.
      av_dict_set(options, "level", "3", 0);
      av_dict_set(options, "slicecrc", "1", 0);
      break;
    case VideoFormat::gif:
      // Whole frames: no cropping to what changed, no transparency.
      av_dict_set(options, "gifflags", "0", 0);
      break;
    case VideoFormat::none:
      break;
  }
}

// Needs the container, whose flags it reads. The fields and options must be set before
// avcodec_open2, and the stream's parameters copied after it, because opening fills in the codec's
// header data.
bool open_codec(VideoWriter* w) {
  const FormatInfo& f = *w->info;
  const AVCodec* encoder = f.encoder != nullptr ? avcodec_find_encoder_by_name(f.encoder) : avcodec_find_encoder(f.codec);
  if (encoder == nullptr) return fail(w, std::string("no ") + (f.encoder ? f.encoder : "FFV1 or GIF") + " encoder", 0);
  w->codec = avcodec_alloc_context3(encoder);
  if (w->codec == nullptr) return fail(w, "out of memory", 0);
  AVCodecContext* c = w->codec;
  c->width = w->settings.width;
  c->height = w->settings.height;
  c->pix_fmt = f.pixels;
  c->sample_aspect_ratio = AVRational{1, 1};
  if (w->settings.format == VideoFormat::gif) {
    // One tick is a hundredth of a second, the unit of a GIF delay, so a frame lasts
    // gif.hundredths ticks.
    c->time_base = AVRational{1, 100};
    c->framerate = AVRational{100, w->gif.hundredths};
  } else {
    // One tick is one frame: speed 0.5 gives 10 frames a second and a time base of 1/10.
    c->framerate = av_d2q(kReplayFramesPerSecond * w->settings.speed, 100000);
    c->time_base = av_inv_q(c->framerate);
  }
  if (subsampled(f)) {
    // These tags must agree with the conversion set up in open_pictures, or players show the
    // colours shifted.
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
  }
  // Some containers, MP4 among them, keep the codec's headers once in the file's header instead of
  // in the packets; the encoder has to know before it opens.
  if (w->container->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  AVDictionary* options = nullptr;
  set_encoder_options(w, &options);
  const int opened = avcodec_open2(c, encoder, &options);
  // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed whether or
  // not opening worked.
  av_dict_free(&options);
  if (opened < 0) return fail(w, "cannot start the encoder", opened);
  w->stream = avformat_new_stream(w->container, nullptr);
  if (w->stream == nullptr) return fail(w, "out of memory", 0);
  w->stream->time_base = c->time_base;
  w->stream->avg_frame_rate = c->framerate;
  w->stream->r_frame_rate = c->framerate;
  const int copied = avcodec_parameters_from_context(w->stream->codecpar, c);
  if (copied < 0) return fail(w, "cannot start the encoder", copied);
  return true;
}

bool open_pictures(VideoWriter* w) {
  const VideoSettings& s = w->settings;
  w->composited.reset(image_create(s.width, s.height, 0, 32, false));
  w->frame = av_frame_alloc();
  w->packet = av_packet_alloc();
  if (w->composited == nullptr || w->frame == nullptr || w->packet == nullptr) return fail(w, "out of memory", 0);
  w->frame->format = w->info->pixels;
  w->frame->width = s.width;
  w->frame->height = s.height;
  // Alignment 0 lets FFmpeg choose, so a row may be padded past the picture's width. Later code
  // goes by linesize for that reason.
  const int got = av_frame_get_buffer(w->frame, 0);
  if (got < 0) return fail(w, "out of memory", got);
  if (subsampled(*w->info)) {
    // Same size in and out: only the pixel format changes.
    w->scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_BGRA, s.width, s.height, AV_PIX_FMT_YUV420P,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (w->scaler == nullptr) return fail(w, "cannot convert the pictures", 0);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // From full-range RGB to limited-range BT.709.
    sws_setColorspaceDetails(w->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  if (s.format == VideoFormat::gif) w->levels = build_level_palette();
  return true;
}

// Expects `settings`, `info` and `gif` to be set. It stops at the first failure and leaves what it
// has made for video_open to abandon.
bool open_writer(VideoWriter* w, const std::string& name) {
  if (is_stream_output(name)) return fail(w, "a video needs a regular file, not a stream", 0);
  if (!open_output(name, w->out)) return fail(w, output_problem_text(w->out.problem), 0);
  if (avformat_alloc_output_context2(&w->container, nullptr, w->info->muxer, nullptr) < 0 || w->container == nullptr)
    return fail(w, std::string("no ") + w->info->muxer + " container", 0);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
  if (buffer == nullptr) return fail(w, "out of memory", 0);
  // FFmpeg keeps the descriptor's address, not its value, so the writer must not move while `io`
  // lives. The 1 opens it for writing.
  w->io = avio_alloc_context(buffer, kAvioBufferBytes, 1, &w->out.descriptor, nullptr, write_packet, seek_file);
  if (w->io == nullptr) {
    av_free(buffer);
    return fail(w, "out of memory", 0);
  }
  w->container->pb = w->io;
  // Bit-exact: no random ids or library version in the file, so the same
  // race gives the same bytes on every run.
  w->container->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  // The header describes the stream, so the encoder has to be open before it is written.
  if (!open_codec(w) || !open_pictures(w)) return false;
  const int header = avformat_write_header(w->container, nullptr);
  if (header < 0) return fail(w, "cannot write the video", header);
  return true;
}

// The composited page into the encoder's frame.
bool fill_frame(VideoWriter* w) {
  ImageInfo page{};
  image_info(w->composited.get(), &page);
  AVFrame* f = w->frame;
  switch (w->settings.format) {
    case VideoFormat::mp4:
    case VideoFormat::webm: {
      const uint8_t* planes[1] = {page.pixels};
      const int strides[1] = {page.pitch};
      // sws_scale returns the rows it wrote; fewer than the page's height is a failure.
      return sws_scale(w->scaler, planes, strides, 0, page.height, f->data, f->linesize) == page.height;
    }
    case VideoFormat::mkv:
      // Copies row by row, as the page's pitch and the frame's linesize may differ.
      av_image_copy_plane(f->data[0], f->linesize[0], page.pixels, page.pitch, page.width * 4, page.height);
      return true;
    case VideoFormat::gif: {
      const OwnedImage indices(image_32_to_8(w->composited.get(), w->levels));
      ImageInfo in{};
      if (image_info(indices.get(), &in) != 0) return false;
      av_image_copy_plane(f->data[0], f->linesize[0], in.pixels, in.pitch, in.width, in.height);
      // A PAL8 frame carries its 256 colours in the second plane, as 32-bit values with alpha on
      // top. The level palette has three bytes an entry, blue first: entry 1 reads bytes 5, 4 and
      // 3 for red, green and blue.
      auto* palette = reinterpret_cast<uint32_t*>(f->data[1]);
      for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | uint32_t{w->levels[3 * i + 2]} << 16 | uint32_t{w->levels[3 * i + 1]} << 8 |
                     w->levels[3 * i];
      return true;
    }
    case VideoFormat::none:
      break;
  }
  return false;
}

}  // namespace

// Folds A to Z by hand, so the locale plays no part: "race.MP4" is looked up as ".mp4".
VideoFormat video_format_for(std::string_view name) {
  const size_t dot = extension_dot(name);
  if (dot == std::string_view::npos) return VideoFormat::none;
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const FormatInfo& f : kFormats)
    if (extension == f.extension) return f.format;
  return VideoFormat::none;
}

// Turns quality round, as a lower CRF is better: 100 gives 0, and 0 gives the scale's worst.
// Quality 80 gives H.264 51 * 20 / 100 = 10.2, so 10, and VP9 12.6, so 13.
int video_crf(VideoFormat format, int quality) {
  const FormatInfo* f = format_info(format);
  if (f == nullptr || f->crf_scale == 0) return -1;
  return static_cast<int>(std::lround(f->crf_scale * (100 - quality) / 100.0));
}

std::string video_settings_problem(const VideoSettings& s) {
  const FormatInfo* f = format_info(s.format);
  if (f == nullptr) return "not a video name";
  if (subsampled(*f) && (s.width % 2 != 0 || s.height % 2 != 0))
    return std::string(f->extension + 1) + " needs an even width and height (its colour is kept at half size): " +
           std::to_string(s.width) + "x" + std::to_string(s.height);
  // A step of 0 is gif_pace's refusal. Stopping it here also keeps page_kept from dividing by
  // zero.
  if (s.format == VideoFormat::gif && gif_pace(s.speed).step == 0)
    return "a GIF takes the speeds 0.25, 0.5, 1, 2, 4 and 8 only (its delays are whole hundredths)";
  return "";
}

VideoWriter* video_open(const std::string& name, const VideoSettings& settings, std::string* error) {
  *error = video_settings_problem(settings);
  if (!error->empty()) return nullptr;
  // This setting holds for the whole process; failures are reported through `problem` instead.
  av_log_set_level(AV_LOG_QUIET);
  auto w = std::make_unique<VideoWriter>();
  w->settings = settings;
  w->info = format_info(settings.format);
  w->gif = gif_pace(settings.speed);
  // The reason is copied out before video_abandon deletes the writer that holds it. release()
  // hands over ownership, so the writer is not deleted twice.
  if (!open_writer(w.get(), name)) {
    *error = w->problem;
    video_abandon(w.release());
    return nullptr;
  }
  return w.release();
}

namespace {

// The bytes of each of the frame's planes as laid out in it, 0 past the
// last: 4:2:0's two chroma planes are alike, the GIF's second is its palette.
std::array<size_t, 3> plane_sizes(const VideoWriter* w) {
  // Sizes count the padding in each row. With linesizes of 640 and 320 and 480 rows, 4:2:0 gives
  // 307200 + 76800 + 76800 bytes.
  const AVFrame* f = w->frame;
  const size_t rows = static_cast<size_t>(f->height);
  const size_t first = static_cast<size_t>(f->linesize[0]) * rows;
  switch (w->settings.format) {
    case VideoFormat::mp4:
    case VideoFormat::webm: {
      const size_t chroma = static_cast<size_t>(f->linesize[1]) * ((rows + 1) / 2);
      return {first, chroma, chroma};
    }
    case VideoFormat::gif: return {first, 256 * 4, 0};
    case VideoFormat::mkv:
    case VideoFormat::none: break;
  }
  return {first, 0, 0};
}

// step(plane, offset, bytes) for each of the frame's planes, as they lie
// end to end in a prepared frame.
template <typename Step>
void each_plane(const VideoWriter* w, Step step) {
  // Both halves of a frame walk the planes through here, so they agree on the offsets as long as
  // their frames have the same linesizes. The walk ends at the first plane of size 0.
  size_t at = 0;
  const std::array<size_t, 3> sizes = plane_sizes(w);
  for (size_t i = 0; i < sizes.size() && sizes[i] > 0; ++i) {
    step(w->frame->data[i], at, sizes[i]);
    at += sizes[i];
  }
}

// Times count up from 0; a GIF at speed 0.5 gets 0, 10, 20. Draining after each frame keeps the
// encoder from filling up and refusing the next.
bool send_frame(VideoWriter* w) {
  w->frame->pts = w->next_pts;
  w->next_pts += w->settings.format == VideoFormat::gif ? w->gif.hundredths : 1;
  const int sent = avcodec_send_frame(w->codec, w->frame);
  if (sent < 0) return fail(w, "cannot encode the video", sent);
  return drain(w);
}

// GIF keeps every step-th page only.
bool page_kept(VideoWriter* w) {
  // Dropped pages are counted too: a step of 4 keeps pages 0, 4 and 8.
  const int64_t index = w->pages++;
  return w->settings.format != VideoFormat::gif || index % w->gif.step == 0;
}

}  // namespace

size_t video_prepared_bytes(const VideoWriter* w) {
  const std::array<size_t, 3> sizes = plane_sizes(w);
  return sizes[0] + sizes[1] + sizes[2];
}

// Uses the writer's buffers but not its page count, times or encoder, which is why a copy of the
// writer can do it. A failure is noted only in the writer it is called on.
bool video_prepare_frame(VideoWriter* w, const Image* page, std::span<uint8_t> prepared) {
  if (prepared.size() != video_prepared_bytes(w)) return fail(w, "a picture of the wrong size", 0);
  if (!image_composite_clear(page, w->composited.get(), w->settings.background))
    return fail(w, "a page of the wrong size", 0);
  // The buffers may be shared with an encoder that still holds an earlier frame; this gives the
  // frame its own before they are overwritten.
  const int writable = av_frame_make_writable(w->frame);
  if (writable < 0) return fail(w, "out of memory", writable);
  if (!fill_frame(w)) return fail(w, "cannot convert the pictures", 0);
  each_plane(w, [&](const uint8_t* plane, size_t at, size_t n) { std::memcpy(prepared.data() + at, plane, n); });
  return true;
}

bool video_add_prepared(VideoWriter* w, std::span<const uint8_t> prepared) {
  if (!w->problem.empty()) return false;
  // A page the GIF skips succeeds here, before its bytes are looked at.
  if (!page_kept(w)) return true;
  if (prepared.size() != video_prepared_bytes(w)) return fail(w, "a picture of the wrong size", 0);
  const int writable = av_frame_make_writable(w->frame);
  if (writable < 0) return fail(w, "out of memory", writable);
  each_plane(w, [&](uint8_t* plane, size_t at, size_t n) { std::memcpy(plane, prepared.data() + at, n); });
  return send_frame(w);
}

// Each step runs only if those before it worked, and the file is put in place last. The writer is
// gone on either return, so the caller must not use it again.
bool video_finish(VideoWriter* w, std::string* error) {
  bool ok = w->problem.empty();
  if (ok) {
    // A null frame tells the encoder that no more will come; drain then takes the packets it was
    // holding back.
    const int sent = avcodec_send_frame(w->codec, nullptr);
    ok = (sent >= 0 || fail(w, "cannot encode the video", sent)) && drain(w);
  }
  if (ok) {
    const int trailer = av_write_trailer(w->container);
    // Pushes out the buffered bytes, so that a late write error shows in io->error before the file
    // is accepted.
    avio_flush(w->io);
    ok = (trailer >= 0 && w->io->error >= 0) || fail(w, "cannot write the video", trailer < 0 ? trailer : w->io->error);
  }
  if (ok && !finish_output(w->out)) ok = fail(w, output_problem_text(w->out.problem), 0);
  if (!ok) {
    *error = w->problem;
    video_abandon(w);
    return false;
  }
  delete w;
  return true;
}

void video_abandon(VideoWriter* w) {
  if (w == nullptr) return;
  // Comes before the delete, as `out` is part of the writer.
  abandon_output(w->out);
  delete w;
}

const std::string& video_problem(const VideoWriter* w) { return w->problem; }
