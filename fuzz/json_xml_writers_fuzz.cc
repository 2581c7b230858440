// The JSON and XML writers get outside text in every string: messages, file names, source
// lines, option arguments. Whatever the bytes, what they write must be a document that a
// strict reader accepts: nlohmann-json for JSON (UTF-8 checked), expat for XML 1.0. Text
// that is already valid (UTF-8, and for XML free of forbidden characters) must read back
// unchanged.
//
// The input is split at 0xFE bytes into fields; the first byte picks the shape (nesting,
// formatted or compact, indentation, whitespace preservation).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <expat.h>
#include <nlohmann/json.hpp>

#include "diagnostics/json/json.h"
#include "diagnostics/xml/xml.h"
#include "libpp/charset.h"
#include "libpp/pretty-print/pretty_print.h"

namespace {

std::vector<std::string> split_fields(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE)
      fields.emplace_back();
    else
      fields.back().push_back(static_cast<char>(data[i]));
  }
  return fields;
}

bool valid_utf8(const std::string& s) {
  return valid_utf8_buffer(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Valid UTF-8 with only characters that XML 1.0 allows in text, and no carriage return
// (a reader turns it into a line feed).
bool plain_xml_text(const std::string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t left = s.size();
  while (left > 0) {
    cppchar_t c;
    size_t n = valid_utf8_char_length(p, left, &c);
    if (n == 0 || (c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF)
      return false;
    p += n;
    left -= n;
  }
  return true;
}

// ---- JSON ----

void check_json(const std::vector<std::string>& fields, uint8_t shape) {
  json::object root;
  auto list = std::make_unique<json::array>();
  for (const std::string& field : fields)
    list->append(std::make_unique<json::string>(field.data(), field.size()));
  root.set("list", std::move(list));
  // Keys are NUL-terminated texts.
  std::vector<std::string> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string key = fields[i].c_str();
    if (key.empty() || key == "list" || root.get(key.c_str()))
      continue;
    auto inner = std::make_unique<json::object>();
    inner->set_string(key.c_str(), fields[(i + 1) % fields.size()].c_str());
    root.set(key.c_str(), std::move(inner));
    keys.push_back(key);
  }

  pretty_printer pp(0);
  pp.indentation = shape & 7;
  root.print(&pp, (shape & 8) != 0);
  std::string text = pp_get_formatted_text(&pp);
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    abort();

  const auto& read = parsed["list"];
  if (!read.is_array() || read.size() != fields.size())
    abort();
  for (size_t i = 0; i < fields.size(); ++i)
    if (valid_utf8(fields[i]) && read[i].get<std::string>() != fields[i])
      abort();
  // Distinct keys that are not UTF-8 may read back as one (both U+FFFD).
  for (const std::string& key : keys)
    if (!valid_utf8(key))
      return;
  if (parsed.size() != keys.size() + 1)
    abort();
  size_t index = 0;
  for (auto it = std::next(parsed.begin()); it != parsed.end(); ++it, ++index)
    if (it.key() != keys[index])
      abort();
}

// ---- XML ----

struct xml_reading {
  std::string text;                    // all character data, in order
  std::vector<std::string> attributes; // values of the "v" attributes, in order
};

void XMLCALL on_start(void* data, const XML_Char*, const XML_Char** attrs) {
  auto* r = static_cast<xml_reading*>(data);
  for (const XML_Char** a = attrs; *a; a += 2)
    if (std::strcmp(a[0], "v") == 0)
      r->attributes.push_back(a[1]);
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  static_cast<xml_reading*>(data)->text.append(s, static_cast<size_t>(len));
}

void check_xml(const std::vector<std::string>& fields, uint8_t shape) {
  xml::document doc;
  auto root = std::make_unique<xml::element>("root", false);
  xml::printer xp(*root, true);
  std::vector<std::string> texts, values;
  bool indent = (shape & 0x10) != 0;
  int depth = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    // Texts stop at a NUL, as every text the tree holds does.
    std::string field = fields[i].c_str();
    switch ((shape + i) % 4) {
    case 0:
      xp.push_tag("e", (shape & 0x20) != 0);
      xp.set_attr("v", field);
      values.push_back(field);
      ++depth;
      break;
    case 1:
      xp.add_text(field);
      texts.push_back(field);
      break;
    case 2:
      root->add_comment(field);
      break;
    default:
      if (depth > 0) {
        xp.pop_tag("e");
        --depth;
      }
      break;
    }
  }
  doc.add_child(std::move(root));

  pretty_printer pp(0);
  doc.write_as_xml(&pp, 0, indent);
  std::string text = pp_get_formatted_text(&pp);

  xml_reading reading;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(parser, on_start, nullptr);
  XML_SetCharacterDataHandler(parser, on_text);
  bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok)
    abort();

  if (reading.attributes.size() != values.size())
    abort();
  for (size_t i = 0; i < values.size(); ++i)
    if (plain_xml_text(values[i]) && values[i].find_first_of("\t\n") == std::string::npos &&
        reading.attributes[i] != values[i])
      abort();
  // Without indentation the character data is exactly the texts, each in order; every
  // plain one must be there unchanged.
  if (!indent) {
    size_t at = 0;
    for (const std::string& t : texts) {
      if (!plain_xml_text(t))
        return;
      size_t found = reading.text.find(t, at);
      if (found != at)
        abort();
      at += t.size();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096)
    return 0;
  std::vector<std::string> fields = split_fields(data + 1, size - 1);
  check_json(fields, data[0]);
  check_xml(fields, data[0]);
  return 0;
}
