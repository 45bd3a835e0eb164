#include "audio/engine/Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include <mutex>

#include "audio/AudioApi.h"

namespace engine {
namespace {

constexpr int kIoBufferSize = 4096;
std::once_flag g_quietLog;

bool supportedCodec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMAVOICE:
    case AV_CODEC_ID_WMALOSSLESS:
      return true;
    default:
      return false;
  }
}

}  // namespace

Decoder::~Decoder() {
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&pkt_);
  avcodec_free_context(&codec_);
  avformat_close_input(&fmt_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

int Decoder::readThunk(void *opaque, uint8_t *buf, int size) {
  int n = static_cast<Decoder *>(opaque)->read_(buf, size);
  if (n > 0) return n;
  return n == 0 ? AVERROR_EOF : AVERROR_EXIT;
}

bool Decoder::open(ReadFn read, int *error) {
  std::call_once(g_quietLog, [] { av_log_set_level(AV_LOG_QUIET); });
  read_ = std::move(read);
  *error = BASS_ERROR_FILEFORM;
  auto *buf = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
  io_ = buf ? avio_alloc_context(buf, kIoBufferSize, 0, this, &Decoder::readThunk, nullptr, nullptr) : nullptr;
  fmt_ = avformat_alloc_context();
  pkt_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!io_ || !fmt_ || !pkt_ || !frame_) {
    if (!io_) av_free(buf);
    *error = BASS_ERROR_MEM;
    return false;
  }
  io_->seekable = 0;
  fmt_->pb = io_;
  fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Fast probing: a live stream's first frames say all we need.
  fmt_->probesize = 32768;
  fmt_->format_probesize = 32768;
  fmt_->max_analyze_duration = 300000;
  if (avformat_open_input(&fmt_, nullptr, nullptr, nullptr) < 0) {
    fmt_ = nullptr;  // freed on failure
    return false;
  }
  if (avformat_find_stream_info(fmt_, nullptr) < 0) return false;
  stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream_ < 0) return false;
  AVCodecParameters *par = fmt_->streams[stream_]->codecpar;
  if (!supportedCodec(par->codec_id)) return false;
  // MP3: the fixed-point decoder gives 16-bit samples directly, which is all we output.
  const AVCodec *dec = par->codec_id == AV_CODEC_ID_MP3 ? avcodec_find_decoder_by_name("mp3") : nullptr;
  if (!dec) dec = avcodec_find_decoder(par->codec_id);
  if (!dec) return false;
  codec_ = avcodec_alloc_context3(dec);
  if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0) return false;
  if (avcodec_open2(codec_, dec, nullptr) < 0) return false;
  if (codec_->sample_rate <= 0 && par->sample_rate <= 0) return false;

  std::string name = fmt_->iformat->name;
  if (name == "asf") {
    const AVDictionaryEntry *e = nullptr;
    while ((e = av_dict_get(fmt_->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
      std::string kv = std::string(e->key) + "=" + e->value;
      if (kv.find('\0') == std::string::npos) wmaTags_ += kv + '\0';
    }
    if (!wmaTags_.empty()) wmaTags_ += '\0';
  }
  noteMetadata();
  *error = 0;
  return true;
}

std::string Decoder::formatName() const { return fmt_ && fmt_->iformat ? fmt_->iformat->name : ""; }

int Decoder::bitRateKbps() const {
  if (!fmt_ || stream_ < 0) return 0;
  int64_t br = fmt_->streams[stream_]->codecpar->bit_rate;
  if (br <= 0 && codec_) br = codec_->bit_rate;
  return br > 0 ? int(std::min<int64_t>(br / 1000, 100000)) : 0;
}

void Decoder::noteMetadata() {
  std::string name = formatName();
  // MP3/AAC streams carry their titles as ICY metadata; only containers with
  // tags of their own are read here.
  if (name.find("ogg") == std::string::npos && name != "flac" && name != "asf") return;
  AVStream *st = fmt_->streams[stream_];
  bool updated = (st->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) ||
                 (fmt_->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) || title_.empty();
  st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
  fmt_->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
  if (!updated) return;
  auto get = [&](const char *key) -> std::string {
    const AVDictionaryEntry *e = av_dict_get(st->metadata, key, nullptr, 0);
    if (!e) e = av_dict_get(fmt_->metadata, key, nullptr, 0);
    return e && e->value ? std::string(e->value) : std::string();
  };
  std::string artist = get("artist"), title = get("title");
  std::string text = !artist.empty() && !title.empty() ? artist + " - " + title : !title.empty() ? title : artist;
  if (text.empty()) return;
  if (text.size() > 4000) text.resize(4000);
  text = "StreamTitle='" + text + "';";
  if (text != title_) {
    title_ = text;
    titleChanged_ = true;
  }
}

bool Decoder::takeInbandTitle(std::string *metaText) {
  if (!titleChanged_) return false;
  titleChanged_ = false;
  *metaText = title_;
  return true;
}

bool Decoder::convert(AVFrame *f, std::vector<int16_t> &pcm) {
  int channels = f->ch_layout.nb_channels;
  if (f->sample_rate <= 0 || f->sample_rate > 768000 || channels <= 0 || channels > 64 || f->nb_samples <= 0) return false;
  uint64_t layoutHash = (uint64_t(channels) << 56) ^ (f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? f->ch_layout.u.mask : 0);
  if (!swr_ || f->sample_rate != swrRate_ || f->format != swrFormat_ || layoutHash != swrLayoutHash_) {
    swr_free(&swr_);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, channels);
    else
      av_channel_layout_copy(&in, &f->ch_layout);
    int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kOutputRate, &in, AVSampleFormat(f->format),
                                 f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    swrRate_ = f->sample_rate;
    swrFormat_ = f->format;
    swrLayoutHash_ = layoutHash;
  }
  int outMax = swr_get_out_samples(swr_, f->nb_samples);
  if (outMax <= 0) return false;
  size_t old = pcm.size();
  pcm.resize(old + size_t(outMax) * kOutputChannels);
  auto *outp = reinterpret_cast<uint8_t *>(pcm.data() + old);
  int n = swr_convert(swr_, &outp, outMax, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
  pcm.resize(old + size_t(std::max(n, 0)) * kOutputChannels);
  return n > 0;
}

bool Decoder::decodeNext(std::vector<int16_t> &pcm, int64_t *bytePos) {
  *bytePos = -1;
  if (ended_ || !fmt_ || !codec_) return false;
  if (!draining_) {
    int rc = av_read_frame(fmt_, pkt_);
    if (rc < 0) {
      if (rc == AVERROR_EOF || rc == AVERROR_EXIT || avio_feof(io_)) {
        draining_ = true;
        avcodec_send_packet(codec_, nullptr);
      } else if (++readErrors_ > 1000) {
        ended_ = true;
        return false;
      }
    } else {
      readErrors_ = 0;
      noteMetadata();
      if (pkt_->stream_index == stream_) {
        *bytePos = pkt_->pos;
        avcodec_send_packet(codec_, pkt_);  // a bad packet is simply skipped
      }
      av_packet_unref(pkt_);
    }
  }
  for (;;) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == AVERROR_EOF) {
      ended_ = true;
      break;
    }
    if (rc < 0) break;  // needs more input, or a decoding error: go on with the next packet
    convert(frame_, pcm);
    av_frame_unref(frame_);
  }
  if (draining_) ended_ = true;
  return true;
}

}  // namespace engine
