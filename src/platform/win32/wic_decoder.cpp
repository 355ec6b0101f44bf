#include "platform/win32/wic_decoder.h"

#include <string>

#include "platform/win32/win32_text.h"

namespace morvane::platform {
namespace {

constexpr int kBytesPerPixel = 4;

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

WicDecoder::Pixels WicDecoder::decode(const EncodedPicture& picture) {
  const std::string what = "cannot decode " + std::string(picture.name);
  IWICImagingFactory& factory = *factory_;

  const auto stream =
      made<IWICStream>([&](IWICStream** out) { return factory.CreateStream(out); }, what);
  HRESULT result = stream->InitializeFromMemory(const_cast<BYTE*>(picture.jpeg.data()),
                                                static_cast<DWORD>(picture.jpeg.size()));
  if (FAILED(result)) {
    throw PlatformError(describeComFailure(what, result));
  }
  // Asking for the JPEG decoder by name skips probing every installed codec.
  const auto decoder = made<IWICBitmapDecoder>(
      [&](IWICBitmapDecoder** out) {
        return factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, out);
      },
      what);
  result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
  if (FAILED(result)) {
    throw PlatformError(describeComFailure(what, result));
  }
  const auto frame = made<IWICBitmapFrameDecode>(
      [&](IWICBitmapFrameDecode** out) { return decoder->GetFrame(0, out); }, what);
  const auto converter = made<IWICFormatConverter>(
      [&](IWICFormatConverter** out) { return factory.CreateFormatConverter(out); }, what);
  result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                 nullptr, 0.0, WICBitmapPaletteTypeCustom);
  UINT width = 0;
  UINT height = 0;
  if (SUCCEEDED(result)) {
    result = converter->GetSize(&width, &height);
  }
  if (FAILED(result)) {
    throw PlatformError(describeComFailure(what, result));
  }
  const UINT stride = width * kBytesPerPixel;
  buffer_.resize(std::size_t{stride} * height);
  result =
      converter->CopyPixels(nullptr, stride, static_cast<UINT>(buffer_.size()), buffer_.data());
  if (FAILED(result)) {
    throw PlatformError(describeComFailure(what, result));
  }
  return {buffer_.data(), static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace morvane::platform
