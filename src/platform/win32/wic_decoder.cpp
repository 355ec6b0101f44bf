#include "platform/win32/wic_decoder.h"

#include <cstddef>
#include <string>

#include "platform/win32/win32_text.h"

namespace morvane::platform {
namespace {

constexpr UINT kBytesPerPixel = 3;
constexpr UINT kEighthsInOne = 8;
// Windows 10's best resampling; not in every SDK's headers.
constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// Calls `make` with the address of a fresh interface pointer and takes ownership of what it
// puts there; throws PlatformError with `what` when it fails.
template <class Interface, class Make>
ComPointer<Interface> made(Make&& make, const std::string& what) {
  Interface* object = nullptr;
  const HRESULT result = make(&object);
  if (FAILED(result) || object == nullptr) {
    throw PlatformError(describeComFailure(what, result));
  }
  return ComPointer<Interface>(object);
}

// `source` resampled to `width` x `height`. The JPEG decoder's own scaling
// (IWICBitmapSourceTransform) only halves, quarters or eighths a picture, and the scales ask
// for 5/8 to twice the stored one: a scaler does it. Windows before 10 refuses its high-quality
// cubic mode; Fant's, the best they have, takes its place there. (Wine's scaler takes any mode and
// picks the nearest pixel.)
ComPointer<IWICBitmapScaler> scaled(IWICImagingFactory& factory, IWICBitmapSource& source,
                                    UINT width, UINT height, const std::string& what) {
  HRESULT result = E_FAIL;
  for (const auto mode : {kHighQualityCubic, WICBitmapInterpolationModeFant}) {
    auto scaler = made<IWICBitmapScaler>(
        [&](IWICBitmapScaler** out) { return factory.CreateBitmapScaler(out); }, what);
    result = scaler->Initialize(&source, width, height, mode);
    if (SUCCEEDED(result)) {
      return scaler;
    }
  }
  throw PlatformError(describeComFailure(what, result));
}

}  // namespace

WicDecoder::WicDecoder() {
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // A thread already in another kind of apartment serves WIC just as well.
  if (FAILED(joined) && joined != RPC_E_CHANGED_MODE) {
    throw PlatformError(describeComFailure("cannot start COM", joined));
  }
  comJoined_ = SUCCEEDED(joined);
  IWICImagingFactory* factory = nullptr;
  const HRESULT created =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(created)) {
    if (comJoined_) {
      CoUninitialize();
    }
    throw PlatformError(describeComFailure("cannot start the Windows Imaging Component", created));
  }
  factory_.reset(factory);
}

WicDecoder::~WicDecoder() {
  factory_.reset();
  if (comJoined_) {
    CoUninitialize();
  }
}

void WicDecoder::decodeInto(const EncodedPicture& picture, PictureScale scale,
                            DecodedPicture& into) const {
  const std::string what = "cannot decode " + std::string(picture.name);
  const auto check = [&what](HRESULT result) {
    if (FAILED(result)) {
      throw PlatformError(describeComFailure(what, result));
    }
  };
  IWICImagingFactory& factory = *factory_;
  const JpegToDecode source = jpegToDecode(picture, scale);

  const auto stream =
      made<IWICStream>([&](IWICStream** out) { return factory.CreateStream(out); }, what);
  check(stream->InitializeFromMemory(const_cast<BYTE*>(source.jpeg.data()),
                                     static_cast<DWORD>(source.jpeg.size())));
  // Asking for the JPEG decoder by name skips probing every installed codec.
  const auto decoder = made<IWICBitmapDecoder>(
      [&](IWICBitmapDecoder** out) {
        return factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, out);
      },
      what);
  check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand));
  const auto frame = made<IWICBitmapFrameDecode>(
      [&](IWICBitmapFrameDecode** out) { return decoder->GetFrame(0, out); }, what);
  IWICBitmapSource* pixels = frame.get();

  UINT width = 0;
  UINT height = 0;
  check(frame->GetSize(&width, &height));
  ComPointer<IWICBitmapScaler> scaler;
  if (static_cast<UINT>(source.eighths) != kEighthsInOne) {
    // Scaled lengths round up, as TurboJPEG's do on Linux.
    const auto eighths = static_cast<UINT>(source.eighths);
    width = (width * eighths + kEighthsInOne - 1) / kEighthsInOne;
    height = (height * eighths + kEighthsInOne - 1) / kEighthsInOne;
    scaler = scaled(factory, *pixels, width, height, what);
    pixels = scaler.get();
  }

  // A colour JPEG decodes to 24-bit BGR as it is; only other kinds need converting.
  WICPixelFormatGUID format{};
  check(pixels->GetPixelFormat(&format));
  ComPointer<IWICFormatConverter> converter;
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    converter = made<IWICFormatConverter>(
        [&](IWICFormatConverter** out) { return factory.CreateFormatConverter(out); }, what);
    check(converter->Initialize(pixels, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom));
    pixels = converter.get();
  }

  const UINT stride = (width * kBytesPerPixel + 3) / 4 * 4;
  const std::size_t bytes = std::size_t{stride} * height;
  if (into.pixels.size() != bytes) {
    // The old pixels go before the new ones are taken, so that the two are never held at once.
    into = DecodedPicture{};
    into.pixels.resize(bytes);
  }
  into.width = static_cast<int>(width);
  into.height = static_cast<int>(height);
  check(pixels->CopyPixels(nullptr, stride, static_cast<UINT>(bytes), into.pixels.data()));
}

}  // namespace morvane::platform
