/*
 * Turns the bytes of an HTTP answer body into UTF-8 text. A charset label is matched against a
 * static table to get an encoding name, a byte-order mark at the front of the body overrides that
 * name, and the name then picks a decoder. UTF-8, UTF-16, windows-1252, x-user-defined and
 * replacement are handled by code here; the other encodings go through iconv. Malformed input
 * yields U+FFFD instead of an error, and a converter that cannot be opened leads back to the UTF-8
 * decoder.
 */
#include "api/rest/charset.hpp"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace quorvel::api::rest {

namespace {

// One row of the table. The name is what encoding_for_label returns and what decode_body compares
// against, so a rename here needs the matching branch changed there. Labels must be stored in
// lower case, because the lookup lowers only the caller's label.
struct Encoding {
  std::string_view name;
  std::string_view iconv_name;  // empty: decoded here
  std::vector<std::string_view> labels;
};

// The labels of the WHATWG Encoding Standard.
const std::vector<Encoding>& encodings() {
  // Built on the first call and constant afterwards, so the pointers that find_encoding hands out
  // into it stay valid between calls.
  static const std::vector<Encoding> table = {
      {"UTF-8",
       "",
       {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"IBM866", "IBM866", {"866", "cp866", "csibm866", "ibm866"}},
      {"ISO-8859-2",
       "ISO-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987",
        "l2", "latin2"}},
      {"ISO-8859-3",
       "ISO-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988",
        "l3", "latin3"}},
      {"ISO-8859-4",
       "ISO-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988",
        "l4", "latin4"}},
      {"ISO-8859-5",
       "ISO-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
        "iso_8859-5:1988"}},
      {"ISO-8859-6",
       "ISO-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
        "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6",
        "iso_8859-6:1987"}},
      {"ISO-8859-7",
       "ISO-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
        "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"ISO-8859-8",
       "ISO-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
        "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
      {"ISO-8859-8-I", "ISO-8859-8", {"csiso88598i", "iso-8859-8-i", "logical"}},
      {"ISO-8859-10",
       "ISO-8859-10",
       {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"ISO-8859-13", "ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"ISO-8859-14", "ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"ISO-8859-15",
       "ISO-8859-15",
       {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"ISO-8859-16", "ISO-8859-16", {"iso-8859-16"}},
      {"KOI8-R", "KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"KOI8-U", "KOI8-U", {"koi8-ru", "koi8-u"}},
      {"macintosh", "MACINTOSH", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874",
       "CP874",
       {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", "CP1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", "CP1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252",
       "",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
        "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252",
        "x-cp1252"}},
      {"windows-1253", "CP1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254",
       "CP1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
        "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", "CP1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", "CP1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", "CP1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", "CP1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", "MAC-CYRILLIC", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"GBK",
       "GBK",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
        "x-gbk"}},
      {"gb18030", "GB18030", {"gb18030"}},
      {"Big5", "BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"EUC-JP", "EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"ISO-2022-JP", "ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
      {"Shift_JIS",
       "CP932",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
      {"EUC-KR",
       "CP949",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989",
        "ksc5601", "ksc_5601", "windows-949"}},
      {"replacement",
       "",
       {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
      {"UTF-16BE", "", {"unicodefffe", "utf-16be"}},
      {"UTF-16LE",
       "",
       {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      {"x-user-defined", "", {"x-user-defined"}},
  };
  return table;
}

const Encoding* find_encoding(std::string_view name) {
  for (const auto& e : encodings()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Appends one code point as one to four bytes; U+20AC, for example, becomes E2 82 AC. Nothing is
// checked here, so callers must pass no surrogate and nothing above U+10FFFF, or the output stops
// being valid UTF-8.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

// The standard's UTF-8 decoder: each maximal invalid subpart becomes one U+FFFD.
std::string decode_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  uint32_t cp = 0;
  int needed = 0;
  int seen = 0;
  // Range allowed for the next continuation byte. It is narrowed only for the byte right after
  // certain lead bytes and goes back to 80..BF once that byte has been looked at.
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  size_t start = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (needed == 0) {
      start = i;
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate (ED A0 80 is U+D800).
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // F0 needs at least 90 next to rule out overlong forms; F4 allows at most 8F, since F4 90
        // would pass U+10FFFF.
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        put_utf8(out, kReplacement);
      }
      continue;
    }
    // A byte that does not fit ends the sequence but may begin a new one: E2 82 41 gives one
    // U+FFFD and then "A". Here needed is nonzero, so i is at least 1 and stepping back cannot
    // wrap.
    if (b < lower || b > upper) {
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      put_utf8(out, kReplacement);
      --i;  // the byte is looked at again as the start of a sequence
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      out.append(in.substr(start, static_cast<size_t>(needed) + 1));
      cp = 0;
      needed = seen = 0;
    }
  }
  if (needed != 0) put_utf8(out, kReplacement);
  return out;
}

std::string decode_utf16(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size());
  std::optional<uint32_t> lead;
  size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    const auto b1 = static_cast<unsigned char>(in[i + 1]);
    const uint32_t unit = big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0;
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        put_utf8(out, 0x10000 + ((*lead - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // The lead had no trail. The current unit is not used up by this error: it goes on to the
      // tests below and may itself be a new lead.
      put_utf8(out, kReplacement);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      put_utf8(out, kReplacement);
    } else {
      put_utf8(out, unit);
    }
  }
  // A lead still waiting and an odd byte left over together produce one U+FFFD, not two.
  if (lead || i < in.size()) put_utf8(out, kReplacement);
  return out;
}

std::string decode_windows_1252(std::string_view in) {
  // Only bytes in 80..9F need the table; from A0 up the byte is the code point. 0x80 maps to
  // U+20AC, while 0x81 maps to itself.
  static constexpr std::array<uint16_t, 32> k80 = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(in.size());
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    put_utf8(out, b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : b);
  }
  return out;
}

std::string decode_user_defined(std::string_view in) {
  std::string out;
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes from 80 up land in the private use area: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
    put_utf8(out, b < 0x80 ? b : 0xF780 + b - 0x80);
  }
  return out;
}

// Legacy encodings through the C library's converters; an undecodable byte becomes U+FFFD.
std::optional<std::string> decode_iconv(std::string_view in, std::string_view iconv_name) {
  // iconv_open needs a terminated string, which a string_view does not promise, hence the copy. An
  // empty optional means that no converter opened, and decode_body then falls back.
  iconv_t cd = iconv_open("UTF-8", std::string(iconv_name).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string input(in);
  char* src = input.data();
  size_t src_left = input.size();
  std::array<char, 4096> buf;
  while (src_left > 0) {
    char* dst = buf.data();
    size_t dst_left = buf.size();
    // Moves src and dst past what was converted even when it reports an error, so the output is
    // kept before the result is examined. E2BIG only means that buf is full; the next round starts
    // with it empty again.
    const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    put_utf8(out, kReplacement);
    if (errno == EINVAL) break;  // truncated sequence at the end
    // src still points at the start of the bad sequence, so without this step the loop would never
    // get past it. The reset that follows puts the converter back into its initial shift state.
    ++src;
    --src_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Null input asks the converter to write out whatever it still holds back, which must happen
  // before the close.
  char* dst = buf.data();
  size_t dst_left = buf.size();
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
  iconv_close(cd);
  return out;
}

}  // namespace

std::string encoding_for_label(std::string_view label) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  while (!label.empty() && ws(label.front())) label.remove_prefix(1);
  while (!label.empty() && ws(label.back())) label.remove_suffix(1);
  std::string lowered;
  // Lowers ASCII letters only, whatever the locale; " Latin1 " arrives here as "Latin1" and finds
  // windows-1252.
  for (char c : label) lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  for (const auto& e : encodings()) {
    for (auto l : e.labels) {
      if (l == lowered) return std::string(e.name);
    }
  }
  return {};
}

std::string decode_body(std::string_view bytes, std::string_view charset_label) {
  std::string name = encoding_for_label(charset_label);
  if (name.empty()) name = "UTF-8";
  // The mark is removed as well as obeyed, so it does not show up as U+FEFF in the text. With the
  // label "latin1" a body starting EF BB BF is still read as UTF-8.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    name = "UTF-8";
    bytes.remove_prefix(3);
  } else if (bytes.starts_with("\xFE\xFF")) {
    name = "UTF-16BE";
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFF\xFE")) {
    name = "UTF-16LE";
    bytes.remove_prefix(2);
  }
  if (name == "UTF-8") return decode_utf8(bytes);
  if (name == "UTF-16BE") return decode_utf16(bytes, true);
  if (name == "UTF-16LE") return decode_utf16(bytes, false);
  if (name == "windows-1252") return decode_windows_1252(bytes);
  if (name == "x-user-defined") return decode_user_defined(bytes);
  if (name == "replacement") return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  // A row with an empty converter name must have a branch above; otherwise its bodies would be
  // read as UTF-8 below.
  const Encoding* e = find_encoding(name);
  if (e != nullptr && !e->iconv_name.empty()) {
    if (auto out = decode_iconv(bytes, e->iconv_name)) return *out;
  }
  // A converter this system lacks: read the bytes as UTF-8 rather than fail.
  return decode_utf8(bytes);
}

}  // namespace quorvel::api::rest
