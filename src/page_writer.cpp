// The page file and its bytes.
#include "page_writer.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/directory_search.h"

const char page_file_name[] = "index.htm";
const char page_head[] = "<html><head></head><body>";
const char image_tag_format[] = "<img src=\"%s\">";

std::FILE* page_stream = nullptr;

namespace {

// Output is gathered here and written to the file whenever it fills up.
// The stream lives until the end of the run, so the buffer is static.
char page_buffer[4096];

bool is_alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character references that an HTML parser decodes in an attribute value
// even without their closing ';' (unless a letter, digit or '=' follows).
const char* const references_without_semicolon[] = {
    "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "COPY",
    "Ccedil", "ETH", "Eacute", "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc",
    "Igrave", "Iuml", "LT", "Ntilde", "Oacute", "Ocirc", "Ograve", "Oslash",
    "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc", "Ugrave", "Uuml",
    "Yacute", "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring",
    "atilde", "auml", "brvbar", "ccedil", "cedil", "cent", "copy", "curren", "deg",
    "divide", "eacute", "ecirc", "egrave", "eth", "euml", "frac12", "frac14",
    "frac34", "gt", "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo",
    "lt", "macr", "micro", "middot", "nbsp", "not", "ntilde", "oacute", "ocirc",
    "ograve", "ordf", "ordm", "oslash", "otilde", "ouml", "para", "plusmn", "pound",
    "quot", "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn",
    "times", "uacute", "ucirc", "ugrave", "uml", "uuml", "yacute", "yen", "yuml",
};

// Whether an '&' followed by `rest` starts a character reference that the
// HTML parser would decode, so that the browser would read another name.
// (An '&#' never does here: the '#' is escaped.)
bool starts_character_reference(const char* rest) {
  std::size_t run = 0;
  while (is_alphanumeric(static_cast<unsigned char>(rest[run]))) ++run;
  if (run == 0) return false;
  if (rest[run] == ';') return true;  // any name that could be a reference
  for (const char* reference : references_without_semicolon) {
    const std::size_t length = std::strlen(reference);
    if (std::strncmp(rest, reference, length) == 0) {
      const unsigned char next = static_cast<unsigned char>(rest[length]);
      return !is_alphanumeric(next) && next != '=';
    }
  }
  return false;
}

// What each byte of a name becomes in a link.
enum byte_kind : unsigned char {
  keep,       // itself
  escape,     // %XX
  it_depends  // ' ' and '&': see needs_escape_here
};

constexpr std::array<byte_kind, 256> byte_kinds() {
  std::array<byte_kind, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    // Control bytes are dropped by the browser; a byte outside ASCII is
    // escaped because the page declares no character set, so a browser
    // guesses one, and for a page of few names it often guesses wrong (a
    // page opened from the disk read "café" as "cafÃ©"). Escaped, the link
    // names the very bytes of the file whatever the guess, and browsers and
    // web servers read %XX as UTF-8 where they need characters, as Windows does.
    kinds[c] = c < 0x20 || c >= 0x80 ? escape : keep;
  }
  kinds['"'] = escape;   // would end the attribute
  kinds['#'] = escape;   // would start the fragment
  kinds['%'] = escape;   // %XX would be decoded, and a lone '%' is refused by web servers
  kinds['?'] = escape;   // would start the query
  kinds[':'] = escape;   // would make the name before it a URL scheme
  kinds['\\'] = escape;  // is read as '/'
  kinds['|'] = escape;   // "C|" is read as the drive "C:" in a file:// link
  kinds[0x7F] = escape;  // DEL, a control byte
  kinds[' '] = it_depends;
  kinds['&'] = it_depends;
  return kinds;
}
constexpr std::array<byte_kind, 256> kinds = byte_kinds();

// Whether the ' ' or '&' at name[i] must be escaped for the browser to ask
// for the very file `name`.
bool needs_escape_here(const char* name, std::size_t i) {
  if (name[i] == ' ') return i == 0;  // a leading space is stripped from the link
  return starts_character_reference(name + i + 1);  // &amp; and its kind are decoded
}

// image_tag_format around its %s: the bytes before the link and after it.
const std::size_t link_at =
    static_cast<std::size_t>(std::strstr(image_tag_format, "%s") - image_tag_format);
const char* const after_link = image_tag_format + link_at + 2;
const std::size_t after_link_length = std::strlen(after_link);

// Whether each of the eight bytes of `x` is kept as it is: none below 0x20
// or from 0x7F on, and none of '"' '#' '%' '&' ':' '?' '\\' '|'. (A space is
// kept but at the start of a name, which encode_link sees to.) Each test
// tells whether any byte is such a byte, not which: a pair of bytes that
// differ in one bit is tested at once with that bit set.
bool eight_kept(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t high = 0x80 * ones;
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  const std::uint64_t bad = ((x | (x + ones)) & high) |              // 0x7F and up
                            ((x - 0x20 * ones) & ~x & high) |        // below 0x20
                            has_zero((x | ones) ^ '#' * ones) |      // '"' '#'
                            has_zero(x ^ '%' * ones) | has_zero(x ^ '&' * ones) |
                            has_zero(x ^ ':' * ones) | has_zero(x ^ '?' * ones) |
                            has_zero((x | 0x20 * ones) ^ '|' * ones);  // '\\' '|'
  return bad == 0;
}

}  // namespace

// Runs of bytes kept as they are are found eight at a time where they can
// be, and copied whole.
std::size_t encode_link(const char* name, std::size_t length, char* link) {
  static const char hex[] = "0123456789ABCDEF";
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < length) {
    const std::size_t run = i;
    if (i > 0 || name[0] != ' ') {
      for (std::uint64_t eight; i + 8 <= length; i += 8) {
        std::memcpy(&eight, name + i, 8);
        if (!eight_kept(eight)) break;
      }
    }
    while (i < length && kinds[static_cast<unsigned char>(name[i])] == keep) ++i;
    if (i > run) {
      std::memcpy(link + out, name + run, i - run);
      out += i - run;
    }
    // Then the bytes that may need escaping, as many as come in a row (a
    // name in another script is all of them).
    for (; i < length && kinds[static_cast<unsigned char>(name[i])] != keep; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (kinds[c] == it_depends && !needs_escape_here(name, i)) {
        link[out++] = static_cast<char>(c);
      } else {
        link[out++] = '%';
        link[out++] = hex[c >> 4];
        link[out++] = hex[c & 0xF];
      }
    }
  }
  link[out] = '\0';
  return out;
}

std::FILE* open_page() {
  // A write beyond the file size limit, or into a pipe that nobody reads any
  // more, would otherwise end the program by a signal: it fails as a write.
#ifdef SIGXFSZ
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return nullptr;
#endif
#ifdef SIGPIPE
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return nullptr;
#endif
  std::FILE* stream = std::fopen(page_file_name, "w");
  if (stream == nullptr) return nullptr;
  if (std::setvbuf(stream, page_buffer, _IOFBF, sizeof page_buffer) != 0) {
    (void)std::fclose(stream);  // nothing was written to it
    return nullptr;
  }
  return stream;
}

int write_page_head() {
  if (page_stream == nullptr) return 1;
  return std::fputs(page_head, page_stream) < 0 ? 1 : 0;
}

int write_image_tag(const char* name) {
  if (page_stream == nullptr) return 1;

  // The tag is put together here and written in one go: image_tag_format
  // with the link in place of its %s. A name that a directory search hands
  // over fits on the stack; a longer one takes memory of its own, from
  // malloc (operator new would bring exception support into the Windows
  // programs, and with it functions that Windows XP lacks).
  const std::size_t length = std::strlen(name);
  char local[sizeof image_tag_format + 3 * longest_name];
  char* tag = local;
  if (length > longest_name) {  // not from a directory search, but possible
    if (length > (SIZE_MAX - sizeof image_tag_format) / 3) return 1;  // beyond memory
    tag = static_cast<char*>(std::malloc(sizeof image_tag_format + 3 * length));
    if (tag == nullptr) return 1;
  }
  std::memcpy(tag, image_tag_format, link_at);
  std::size_t size = link_at + encode_link(name, length, tag + link_at);
  std::memcpy(tag + size, after_link, after_link_length + 1);  // with its NUL
  size += after_link_length;
  const bool written = std::fwrite(tag, 1, size, page_stream) == size;
  if (tag != local) std::free(tag);
  return written ? 0 : 1;
}

int close_page() {
  if (page_stream == nullptr) return 1;
  std::FILE* stream = page_stream;
  page_stream = nullptr;
  const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
  const bool closed = std::fclose(stream) == 0;
  return flushed && closed ? 0 : 1;
}
