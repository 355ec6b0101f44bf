#include "platform/win32/wic_decoder.h"

#include <string>

#include "platform/win32/win32_text.h"

namespace morvane::platform {
namespace {

constexpr UINT kBytesPerPixel = 3;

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

DecodedPicture WicDecoder::decode(const EncodedPicture& picture) const {
  const std::string what = "cannot decode " + std::string(picture.name);
  const auto check = [&what](HRESULT result) {
    if (FAILED(result)) {
      throw PlatformError(describeComFailure(what, result));
    }
  };
  IWICImagingFactory& factory = *factory_;

  const auto stream =
      made<IWICStream>([&](IWICStream** out) { return factory.CreateStream(out); }, what);
  check(stream->InitializeFromMemory(const_cast<BYTE*>(picture.jpeg.data()),
                                     static_cast<DWORD>(picture.jpeg.size())));
  // Asking for the JPEG decoder by name skips probing every installed codec.
  const auto decoder = made<IWICBitmapDecoder>(
      [&](IWICBitmapDecoder** out) {
        return factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, out);
      },
      what);
  check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand));
  const auto frame = made<IWICBitmapFrameDecode>(
      [&](IWICBitmapFrameDecode** out) { return decoder->GetFrame(0, out); }, what);

  // A colour JPEG decodes to 24-bit BGR as it is; only other kinds need converting.
  WICPixelFormatGUID format{};
  check(frame->GetPixelFormat(&format));
  IWICBitmapSource* source = frame.get();
  ComPointer<IWICFormatConverter> converter;
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    converter = made<IWICFormatConverter>(
        [&](IWICFormatConverter** out) { return factory.CreateFormatConverter(out); }, what);
    check(converter->Initialize(frame.get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom));
    source = converter.get();
  }

  UINT width = 0;
  UINT height = 0;
  check(source->GetSize(&width, &height));
  const UINT stride = (width * kBytesPerPixel + 3) / 4 * 4;
  DecodedPicture decoded{static_cast<int>(width), static_cast<int>(height),
                         std::vector<unsigned char>(std::size_t{stride} * height)};
  check(source->CopyPixels(nullptr, stride, static_cast<UINT>(decoded.pixels.size()),
                           decoded.pixels.data()));
  return decoded;
}

}  // namespace morvane::platform
