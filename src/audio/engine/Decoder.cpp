#include "audio/engine/Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "audio/AudioApi.h"
#include "audio/engine/OggPages.h"

namespace engine {
namespace {

constexpr int kIoBufferSize = 4096;
// Joining an Ogg stream inside a page: how far to look for its first page
// (two of the largest pages), and how much audio of a link whose headers were
// missed is passed over to reach the next link.
constexpr size_t kOggFindLimit = 2 * 65307;
constexpr size_t kOggJoinLimit = 4u << 20;
// Silent packets kept to bring the codec back: enough for an MP3 bit
// reservoir (up to 511 bytes back), an AAC or Vorbis overlap, an Opus pre-roll.
constexpr size_t kPrimingPackets = 6;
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
  dropPriming();
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&pkt_);
  avcodec_free_context(&codec_);
  closeDemuxer();
}

void Decoder::closeDemuxer() {
  avformat_close_input(&fmt_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  stream_ = -1;
}

int Decoder::readThunk(void *opaque, uint8_t *buf, int size) {
  int n = static_cast<Decoder *>(opaque)->readLink(buf, size);
  if (n > 0) return n;
  return n == 0 ? AVERROR_EOF : AVERROR_EXIT;
}

bool Decoder::fill(size_t n) {
  if (inPos_ > 0 && (inPos_ == in_.size() || inPos_ >= 65536)) {
    in_.erase(in_.begin(), in_.begin() + long(inPos_));
    inPos_ = 0;
  }
  while (in_.size() - inPos_ < n) {
    if (sourceEnd_ <= 0) return false;
    size_t old = in_.size();
    size_t want = std::max<size_t>(n - (old - inPos_), kIoBufferSize);
    in_.resize(old + want);
    int got = read_(in_.data() + old, int(want));
    in_.resize(old + size_t(std::max(got, 0)));
    if (got <= 0) sourceEnd_ = got;
  }
  return true;
}

int Decoder::give(uint8_t *buf, size_t n) {
  std::memcpy(buf, in_.data() + inPos_, n);
  inPos_ += n;
  handedOut_ += n;
  return int(n);
}

int Decoder::readLink(uint8_t *buf, int size) {
  if (size <= 0) return 0;
  if (framing_ == Framing::Unknown) {
    fill(4);
    size_t have = in_.size() - inPos_;
    framing_ = have >= 4 && std::memcmp(in_.data() + inPos_, "OggS", 4) == 0 ? Framing::Ogg
               : joinOgg()                                                     ? Framing::Ogg
                                                                               : Framing::Plain;
  }
  auto buffered = [&] { return in_.size() - inPos_; };
  auto rest = [&]() -> int {  // what is left when the source ended inside a page
    if (buffered() > 0) return give(buf, std::min(buffered(), size_t(size)));
    return sourceEnd_ <= 0 ? sourceEnd_ : -1;
  };
  if (framing_ == Framing::Plain) {
    if (buffered() > 0) return give(buf, std::min(buffered(), size_t(size)));
    int n = read_(buf, size);
    if (n > 0) handedOut_ += uint64_t(n);
    return n;
  }
  if (atLinkEnd_) return 0;  // this link's demuxer ends here
  for (;;) {
    if (pageLeft_ > 0) {
      if (!fill(1)) return rest();
      size_t n = std::min({pageLeft_, buffered(), size_t(size)});
      pageLeft_ -= n;
      return give(buf, n);
    }
    // At a page boundary: take in the whole next page and check it before handing it out.
    if (!fill(ogg::kHeaderMin)) return rest();
    ogg::PageHeader h;
    int r = ogg::parseHeader(in_.data() + inPos_, buffered(), &h);
    if (r == 0 && fill(ogg::kHeaderMin + in_[inPos_ + 26])) r = ogg::parseHeader(in_.data() + inPos_, buffered(), &h);
    if (r == 0) return rest();
    if (r > 0 && !fill(h.size)) return rest();
    const uint8_t *page = in_.data() + inPos_;
    if (r < 0 || !ogg::checksumOk(page, h.size)) {
      // No page here (garbage, or a page cut short by the next one): hand out
      // the bytes up to the next capture pattern; the demuxer skips them too.
      const uint8_t *end = in_.data() + in_.size();
      const uint8_t pattern[4] = {'O', 'g', 'g', 'S'};
      const uint8_t *at = std::search(page + 1, end, pattern, pattern + 4);
      pageLeft_ = at == end ? std::max<size_t>(1, size_t(at - page) - std::min<size_t>(3, size_t(at - page) - 1))
                            : size_t(at - page);
      continue;
    }
    if (!h.bos()) {
      linkHasData_ = true;
      pageLeft_ = h.size;
      continue;
    }
    ogg::LinkFormat f = ogg::identify(page + h.headerSize, h.size - h.headerSize);
    if (f.codec != ogg::Codec::Unknown && linkHasData_) {
      // A new link after the audio of this one: the demuxer of this link ends here.
      atLinkEnd_ = true;
      nextCodec_ = int(f.codec);
      nextChannels_ = f.channels;
      nextRate_ = f.sampleRate;
      nextBits_ = f.bits;
      return 0;
    }
    if (f.codec != ogg::Codec::Unknown) {
      linkCodec_ = int(f.codec);
      linkChannels_ = f.channels;
      linkRate_ = f.sampleRate;
      linkBits_ = f.bits;
    }
    pageLeft_ = h.size;
  }
}

bool Decoder::joinOgg() {
  std::string ct;
  for (char c : contentType_) ct += char(std::tolower(static_cast<unsigned char>(c)));
  bool oggType = ct.find("ogg") != std::string::npos || ct.find("opus") != std::string::npos ||
                 ct.find("vorbis") != std::string::npos;
  // Without an Ogg content type, only the first bytes are looked at: an MP3
  // or AAC stream is never held back looking for pages.
  const size_t findLimit = oggType ? kOggFindLimit : size_t(kIoBufferSize);
  const uint8_t pattern[4] = {'O', 'g', 'g', 'S'};
  // A whole page with a good checksum at offset `at` from inPos_: its size, else 0.
  auto pageAt = [&](size_t at) -> size_t {
    if (!fill(at + ogg::kHeaderMin)) return 0;
    ogg::PageHeader h;
    int r = ogg::parseHeader(in_.data() + inPos_ + at, in_.size() - inPos_ - at, &h);
    if (r == 0 && fill(at + ogg::kHeaderMin + in_[inPos_ + at + 26]))
      r = ogg::parseHeader(in_.data() + inPos_ + at, in_.size() - inPos_ - at, &h);
    if (r != 1 || !fill(at + h.size)) return 0;
    return ogg::checksumOk(in_.data() + inPos_ + at, h.size) ? h.size : 0;
  };
  // The next capture pattern after `from`, looking no further than `limit`; npos when none.
  auto nextPattern = [&](size_t from, size_t limit) -> size_t {
    for (;;) {
      fill(std::min(limit, from + size_t(kIoBufferSize)));
      const uint8_t *b = in_.data() + inPos_;
      size_t have = std::min(in_.size() - inPos_, limit);
      if (from >= have) return std::string::npos;
      const uint8_t *at = std::search(b + from, b + have, pattern, pattern + 4);
      if (at != b + have) return size_t(at - b);
      if (have >= limit || sourceEnd_ <= 0) return std::string::npos;
      from = have > 3 ? have - 3 : 0;
    }
  };
  size_t at = 0, size = 0;
  while ((at = nextPattern(at, findLimit)) != std::string::npos && !(size = pageAt(at))) ++at;
  if (at == std::string::npos) return false;
  // It is Ogg: pass over what came before the page, then whole pages until a link starts.
  auto skip = [&](size_t n) {
    inPos_ += n;
    handedOut_ += n;
  };
  skip(at);
  uint64_t skipped = 0;
  while (skipped < kOggJoinLimit) {
    if (size) {
      ogg::PageHeader h;
      ogg::parseHeader(in_.data() + inPos_, in_.size() - inPos_, &h);
      if (h.bos()) return true;
      skip(size);
      skipped += size;
    } else {
      skip(1);
      ++skipped;
    }
    size_t next = nextPattern(0, kOggFindLimit);
    if (next == std::string::npos) return true;  // the page reader takes it from here
    skip(next);
    skipped += next;
    size = pageAt(0);
  }
  return true;
}

bool Decoder::openDemuxer(int *error) {
  *error = BASS_ERROR_MEM;
  auto *buf = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
  io_ = buf ? avio_alloc_context(buf, kIoBufferSize, 0, this, &Decoder::readThunk, nullptr, nullptr) : nullptr;
  fmt_ = avformat_alloc_context();
  if (!io_ || !fmt_) {
    if (!io_) av_free(buf);
    return false;
  }
  *error = BASS_ERROR_FILEFORM;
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
  if (!supportedCodec(fmt_->streams[stream_]->codecpar->codec_id)) return false;
  *error = 0;
  return true;
}

bool Decoder::openCodec() {
  avcodec_free_context(&codec_);
  AVCodecParameters *par = fmt_->streams[stream_]->codecpar;
  // MP3: the floating-point decoder with its SIMD transforms takes about half
  // the time of the fixed-point one, conversion to 16 bits included.
  const AVCodec *dec = par->codec_id == AV_CODEC_ID_MP3 ? avcodec_find_decoder_by_name("mp3float") : nullptr;
  if (!dec) dec = avcodec_find_decoder(par->codec_id);
  if (!dec) return false;
  codec_ = avcodec_alloc_context3(dec);
  if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0) return false;
  if (avcodec_open2(codec_, dec, nullptr) < 0) return false;
  return codec_->sample_rate > 0 || par->sample_rate > 0;
}

bool Decoder::open(ReadFn read, int *error) {
  std::call_once(g_quietLog, [] { av_log_set_level(AV_LOG_QUIET); });
  read_ = std::move(read);
  pkt_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!pkt_ || !frame_) {
    *error = BASS_ERROR_MEM;
    return false;
  }
  if (!openDemuxer(error)) return false;
  *error = BASS_ERROR_FILEFORM;
  if (!openCodec()) return false;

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

bool Decoder::nextLinkKeepsCodec() const {
  // Opus links are separate encodings whose decoder state does not carry over
  // (a click): every Opus link starts a clean codec.
  return codec_ && nextCodec_ == linkCodec_ && nextCodec_ != int(ogg::Codec::Opus) && nextChannels_ == linkChannels_ &&
         nextRate_ == linkRate_ && nextBits_ == linkBits_;
}

bool Decoder::nextLink() {
  dropPriming();  // packets of the last link do not prime the next one
  bool keep = nextLinkKeepsCodec();
  std::vector<uint8_t> setup;
  if (keep && codec_->extradata) setup.assign(codec_->extradata, codec_->extradata + codec_->extradata_size);
  // A link that cannot be read (cut short, damaged) is passed over when the one after it has begun.
  for (int attempt = 0;; ++attempt) {
    closeDemuxer();
    linkBase_ = handedOut_;
    atLinkEnd_ = false;
    linkHasData_ = false;
    linkCodec_ = nextCodec_;
    linkChannels_ = nextChannels_;
    linkRate_ = nextRate_;
    linkBits_ = nextBits_;
    int error = 0;
    if (openDemuxer(&error)) break;
    if (!atLinkEnd_ || attempt >= 100) return false;
    keep = false;  // after a broken link, a clean codec
  }
  AVCodecParameters *par = fmt_->streams[stream_]->codecpar;
  if (keep && par->codec_id == AV_CODEC_ID_VORBIS) {
    // Vorbis headers carry the comments too: the codec goes on only with the same codebooks,
    // the last of the three headers (a station renaming its song sends the same ones).
    auto last = [](const uint8_t *p, int size) -> std::vector<uint8_t> {
      // Xiph lacing: count-1, the sizes of all but the last, then the headers.
      if (!p || size < 3 || p[0] != 2) return {};
      int at = 1, sizes[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        while (at < size && p[at] == 255) sizes[k] += p[at++];
        if (at >= size) return {};
        sizes[k] += p[at++];
      }
      int start = at + sizes[0] + sizes[1];
      return start < size ? std::vector<uint8_t>(p + start, p + size) : std::vector<uint8_t>{};
    };
    auto oldSetup = last(setup.data(), int(setup.size()));
    keep = !oldSetup.empty() && oldSetup == last(par->extradata, par->extradata_size);
  }
  if (keep && par->codec_id != codec_->codec_id) keep = false;
  if (!keep && !openCodec()) return false;
  forceMeta_ = true;
  noteMetadata();
  return true;
}

std::string Decoder::formatName() const { return fmt_ && fmt_->iformat ? fmt_->iformat->name : ""; }

int Decoder::estimatedKbps() const {
  int nominal = bitRateKbps();
  if (nominal > 0 || !fmt_ || stream_ < 0) return nominal;
  const AVCodecParameters *par = fmt_->streams[stream_]->codecpar;
  if (par->codec_id != AV_CODEC_ID_FLAC && par->codec_id != AV_CODEC_ID_WMALOSSLESS) return 0;
  int bits = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : 16;
  int64_t pcm = int64_t(std::clamp(par->sample_rate, 8000, 192000)) * std::clamp(par->ch_layout.nb_channels, 1, 8) * bits;
  return int(pcm * 6 / 10 / 1000);
}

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
                 (fmt_->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) || title_.empty() || forceMeta_;
  forceMeta_ = false;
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

int64_t Decoder::silentFrames(const AVPacket *pkt) {
  const AVStream *st = fmt_->streams[stream_];
  const AVRational tb = st->time_base;
  if (pkt->duration <= 0 || tb.num <= 0 || tb.den <= 0) return -1;
  // Longer than 10 s for one packet: a broken duration, decode it instead.
  if (pkt->duration > int64_t(10) * tb.den / tb.num) return -1;
  silentRest_ += pkt->duration * tb.num * kOutputRate;
  int64_t frames = silentRest_ / tb.den;
  silentRest_ %= tb.den;
  return frames;
}

void Decoder::keepForPriming(AVPacket *pkt) {
  AVPacket *kept = av_packet_alloc();
  if (!kept) return;
  av_packet_move_ref(kept, pkt);
  priming_.push_back(kept);
  if (priming_.size() > kPrimingPackets) {
    av_packet_free(&priming_.front());
    priming_.erase(priming_.begin());
  }
}

void Decoder::dropPriming() {
  for (AVPacket *&p : priming_) av_packet_free(&p);
  priming_.clear();
}

void Decoder::primeCodec() {
  skipped_ = false;
  avcodec_flush_buffers(codec_);
  for (AVPacket *p : priming_) {
    avcodec_send_packet(codec_, p);
    while (avcodec_receive_frame(codec_, frame_) >= 0) av_frame_unref(frame_);
  }
  dropPriming();
}

bool Decoder::decodeNext(std::vector<int16_t> &pcm, int64_t *bytePos, bool silent) {
  *bytePos = -1;
  if (ended_ || !fmt_ || !codec_) return false;
  if (!draining_) {
    int rc = av_read_frame(fmt_, pkt_);
    if (rc < 0) {
      if (atLinkEnd_ && nextLinkKeepsCodec()) {
        // The next link goes on with the same codec: only the demuxer is new.
        if (!nextLink()) ended_ = true;
        return !ended_;
      }
      if (rc == AVERROR_EOF || rc == AVERROR_EXIT || avio_feof(io_) || atLinkEnd_) {
        draining_ = true;
        if (skipped_) {
          // Nothing worth draining: what the codec holds is older than the skipped packets.
          skipped_ = false;
          dropPriming();
          avcodec_flush_buffers(codec_);
        }
        avcodec_send_packet(codec_, nullptr);
      } else if (++readErrors_ > 1000) {
        ended_ = true;
        return false;
      }
    } else {
      readErrors_ = 0;
      noteMetadata();
      if (pkt_->stream_index == stream_) {
        *bytePos = pkt_->pos >= 0 ? int64_t(linkBase_) + pkt_->pos : -1;
        const int64_t frames = silent ? silentFrames(pkt_) : -1;
        if (frames >= 0) {
          pcm.resize(pcm.size() + size_t(frames) * kOutputChannels, 0);
          keepForPriming(pkt_);
          skipped_ = true;
          return true;
        }
        if (skipped_) primeCodec();
        avcodec_send_packet(codec_, pkt_);  // a bad packet is simply skipped
      }
      av_packet_unref(pkt_);
    }
  }
  for (;;) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc < 0) break;  // needs more input, drained, or a decoding error: go on with the next packet
    convert(frame_, pcm);
    av_frame_unref(frame_);
  }
  if (draining_) {
    // Drained. A next link with another layout starts a clean codec; otherwise the stream ended.
    draining_ = false;
    if (!atLinkEnd_ || !nextLink()) ended_ = true;
  }
  return true;
}

}  // namespace engine
