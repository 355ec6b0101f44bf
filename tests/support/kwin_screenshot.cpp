// Reads an area of a KWin screen, as its screenshot tool does, through ScreenShot2 on the session
// bus: `morvane_kwin_screenshot X Y WIDTH HEIGHT` (logical pixels) writes the area's device
// pixels, without the pointer, to stdout as a binary PPM. KWin answers the call first and writes
// the pixels into the pipe it is given after, as raw 32-bit words of the format it names.
#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// QImage's formats whose pixels are 0xAARRGGBB words: RGB32, ARGB32, ARGB32_Premultiplied.
constexpr std::uint32_t kWordFormats[] = {4, 5, 6};

int fail(const std::string& message) {
  std::fprintf(stderr, "kwin screenshot: %s\n", message.c_str());
  return 1;
}

void appendBoolean(DBusMessageIter* options, const char* key, dbus_bool_t value) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  dbus_message_iter_open_container(options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                   &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(options, &entry);
}

// The reply's unsigned numbers: width, height, stride and format.
std::map<std::string, std::uint32_t> numbersOf(DBusMessage* reply) {
  std::map<std::string, std::uint32_t> numbers;
  DBusMessageIter results;
  DBusMessageIter entry;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply, &results) ||
      dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY) {
    return numbers;
  }
  dbus_message_iter_recurse(&results, &entry);
  for (; dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entry)) {
    DBusMessageIter field;
    dbus_message_iter_recurse(&entry, &field);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&field, &key);
    dbus_message_iter_next(&field);
    dbus_message_iter_recurse(&field, &variant);
    if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32) {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      numbers[key] = value;
    }
  }
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    return fail("usage: morvane_kwin_screenshot X Y WIDTH HEIGHT");
  }
  const dbus_int32_t x = std::atoi(argv[1]);
  const dbus_int32_t y = std::atoi(argv[2]);
  const dbus_uint32_t width = static_cast<dbus_uint32_t>(std::atoi(argv[3]));
  const dbus_uint32_t height = static_cast<dbus_uint32_t>(std::atoi(argv[4]));
  DBusError error;
  dbus_error_init(&error);
  // A private connection, closed and freed at the end: a leak checker sees no leak.
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (bus == nullptr) {
    return fail(std::string("no session bus: ") + error.message);
  }
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return fail("cannot make a pipe");
  }
  DBusMessage* call = dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                   "org.kde.KWin.ScreenShot2", "CaptureArea");
  DBusMessageIter arguments;
  DBusMessageIter options;
  dbus_message_iter_init_append(call, &arguments);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &x);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &y);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &width);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &height);
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
  // The output's own pixels, not the area scaled down to its logical size.
  appendBoolean(&options, "native-resolution", true);
  appendBoolean(&options, "include-cursor", false);
  dbus_message_iter_close_container(&arguments, &options);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipeEnds[1]);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 10000, &error);
  close(pipeEnds[1]);
  dbus_message_unref(call);
  if (reply == nullptr) {
    return fail(std::string("KWin took no screenshot: ") + error.message);
  }
  const auto numbers = numbersOf(reply);
  dbus_message_unref(reply);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  dbus_shutdown();
  const auto number = [&](const char* key) {
    const auto found = numbers.find(key);
    return found == numbers.end() ? 0u : found->second;
  };
  const std::uint32_t shotWidth = number("width");
  const std::uint32_t shotHeight = number("height");
  const std::uint32_t stride = number("stride");
  bool words = false;
  for (const std::uint32_t format : kWordFormats) {
    words = words || number("format") == format;
  }
  if (!words || stride < shotWidth * 4) {
    return fail("KWin's screenshot is in format " + std::to_string(number("format")));
  }
  std::vector<unsigned char> data(static_cast<std::size_t>(stride) * shotHeight);
  for (std::size_t got = 0; got < data.size();) {
    const ssize_t read = ::read(pipeEnds[0], data.data() + got, data.size() - got);
    if (read <= 0) {
      return fail("KWin's screenshot ended early");
    }
    got += static_cast<std::size_t>(read);
  }
  std::printf("P6\n%u %u\n255\n", shotWidth, shotHeight);
  std::vector<unsigned char> row(static_cast<std::size_t>(shotWidth) * 3);
  for (std::uint32_t line = 0; line < shotHeight; ++line) {
    for (std::uint32_t column = 0; column < shotWidth; ++column) {
      std::uint32_t word = 0;
      std::memcpy(&word, data.data() + line * stride + column * 4, sizeof word);
      row[column * 3] = static_cast<unsigned char>(word >> 16);
      row[column * 3 + 1] = static_cast<unsigned char>(word >> 8);
      row[column * 3 + 2] = static_cast<unsigned char>(word);
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : fail("cannot write the picture");
}
