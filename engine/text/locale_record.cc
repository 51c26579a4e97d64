#include "text/locale_record.h"

#include <cstring>
#include <string>

namespace mtext::cts {
namespace {

constexpr int32_t kRecordCount = 144;

// Record 0 is the default record; the others are sorted by language, and only
// Chinese has regional records.
constexpr LocaleRecord kLocales[kRecordCount] = {
    {"", "", 0, 0x64666C74},  // default
    {"af", "", 0, 0x41464B20},  // AFK
    {"am", "", 0, 0x414D4820},  // AMH
    {"ar", "", kLocaleRightToLeft, 0x41524120},  // ARA
    {"arn", "", 0, 0x4D415020},  // MAP
    {"as", "", 0, 0x41534D20},  // ASM
    {"az", "", kLocaleTurkicCasing, 0x415A4520},  // AZE
    {"ba", "", 0, 0x42534820},  // BSH
    {"be", "", 0, 0x42454C20},  // BEL
    {"bg", "", 0, 0x42475220},  // BGR
    {"bin", "", 0, 0x45444F20},  // EDO
    {"bn", "", 0, 0x42454E20},  // BEN
    {"bo", "", 0, 0x54494220},  // TIB
    {"br", "", 0, 0x42524520},  // BRE
    {"bs", "", 0, 0x424F5320},  // BOS
    {"ca", "", 0, 0x43415420},  // CAT
    {"chr", "", 0, 0x43485220},  // CHR
    {"co", "", 0, 0x434F5320},  // COS
    {"cs", "", 0, 0x43535920},  // CSY
    {"cy", "", 0, 0x57454C20},  // WEL
    {"da", "", 0, 0x44414E20},  // DAN
    {"de", "", 0, 0x44455520},  // DEU
    {"dsb", "", 0, 0x534F5220},  // SOR
    {"dv", "", kLocaleRightToLeft, 0x44485620},  // DHV
    {"dz", "", 0, 0x445A4E20},  // DZN
    {"el", "", 0, 0x454C4C20},  // ELL
    {"en", "", 0, 0x454E4720},  // ENG
    {"es", "", 0, 0x45535020},  // ESP
    {"et", "", 0, 0x45544920},  // ETI
    {"eu", "", 0, 0x45555120},  // EUQ
    {"fa", "", 0, 0x46415220},  // FAR
    {"fi", "", 0, 0x46494E20},  // FIN
    {"fil", "", 0, 0x50494C20},  // PIL
    {"fo", "", 0, 0x464F5320},  // FOS
    {"fr", "", 0, 0x46524120},  // FRA
    {"fy", "", 0, 0x46524920},  // FRI
    {"ga", "", 0, 0x47414520},  // GAE
    {"gd", "", 0, 0x47414520},  // GAE
    {"gl", "", 0, 0x47414C20},  // GAL
    {"gn", "", 0, 0x47554120},  // GUA
    {"gu", "", 0, 0x47554A20},  // GUJ
    {"ha", "", 0, 0x48415520},  // HAU
    {"haw", "", 0, 0x48415720},  // HAW
    {"he", "", kLocaleRightToLeft, 0x49575220},  // IWR
    {"hi", "", 0, 0x48494E20},  // HIN
    {"hr", "", 0, 0x48525620},  // HRV
    {"hsb", "", 0, 0x534F5220},  // SOR
    {"hu", "", 0, 0x48554E20},  // HUN
    {"hy", "", 0, 0x48594520},  // HYE
    {"id", "", 0, 0x494E4420},  // IND
    {"ig", "", 0, 0x49424F20},  // IBO
    {"ii", "", 0, 0x4D594920},  // MYI
    {"is", "", 0, 0x49534C20},  // ISL
    {"it", "", 0, 0x49544120},  // ITA
    {"iu", "", 0, 0x494E5520},  // INU
    {"iw", "", kLocaleRightToLeft, 0x49575220},  // IWR
    {"ja", "", 0, 0x4A414E20},  // JAN
    {"ji", "", 0, 0x4A494920},  // JII
    {"ka", "", 0, 0x4B415420},  // KAT
    {"kk", "", 0, 0x4B415A20},  // KAZ
    {"kl", "", 0, 0x47524E20},  // GRN
    {"km", "", 0, 0x4B484D20},  // KHM
    {"kn", "", 0, 0x4B414E20},  // KAN
    {"ko", "", 0, 0x4B4F5220},  // KOR
    {"kok", "", 0, 0x4B4F4B20},  // KOK
    {"kr", "", 0, 0x4B4E5220},  // KNR
    {"ks", "", 0, 0x4B534820},  // KSH
    {"ky", "", 0, 0x4B495220},  // KIR
    {"la", "", 0, 0x4C415420},  // LAT
    {"lb", "", 0, 0x4C545A20},  // LTZ
    {"lo", "", 0, 0x4C414F20},  // LAO
    {"lt", "", 0, 0x4C544820},  // LTH
    {"lv", "", 0, 0x4C564920},  // LVI
    {"mg", "", 0, 0x4D4C4720},  // MLG
    {"mi", "", 0, 0x4D524920},  // MRI
    {"mk", "", 0, 0x4D4B4420},  // MKD
    {"ml", "", 0, 0x4D414C20},  // MAL
    {"mn", "", 0, 0x4D4E4720},  // MNG
    {"mni", "", 0, 0x4D4E4920},  // MNI
    {"mo", "", 0, 0x4D4F4C20},  // MOL
    {"mr", "", 0, 0x4D415220},  // MAR
    {"ms", "", 0, 0x4D4C5920},  // MLY
    {"mt", "", 0, 0x4D545320},  // MTS
    {"my", "", 0, 0x42524D20},  // BRM
    {"ne", "", 0, 0x4E455020},  // NEP
    {"nl", "", 0, 0x4E4C4420},  // NLD
    {"no", "", 0, 0x4E4F5220},  // NOR
    {"nso", "", 0, 0x534F5420},  // SOT
    {"oc", "", 0, 0x4F434920},  // OCI
    {"om", "", 0, 0x4F524F20},  // ORO
    {"or", "", 0, 0x4F524920},  // ORI
    {"pa", "", 0, 0x50414E20},  // PAN
    {"pap", "", 0, 0x50415020},  // PAP
    {"pl", "", 0, 0x504C4B20},  // PLK
    {"ps", "", 0, 0x50415320},  // PAS
    {"pt", "", 0, 0x50544720},  // PTG
    {"qu", "", 0, 0x51554220},  // QUB
    {"rm", "", 0, 0x524D5320},  // RMS
    {"ro", "", 0, 0x524F4D20},  // ROM
    {"ru", "", 0, 0x52555320},  // RUS
    {"rw", "", 0, 0x4B494E20},  // KIN
    {"sa", "", 0, 0x53414E20},  // SAN
    {"sah", "", 0, 0x59414B20},  // YAK
    {"sd", "", 0, 0x534E4420},  // SND
    {"se", "", 0, 0x4E534D20},  // NSM
    {"si", "", 0, 0x534E4820},  // SNH
    {"sk", "", 0, 0x534B5920},  // SKY
    {"sl", "", 0, 0x534C5620},  // SLV
    {"sma", "", 0, 0x53534D20},  // SSM
    {"smj", "", 0, 0x4C534D20},  // LSM
    {"smn", "", 0, 0x49534D20},  // ISM
    {"sms", "", 0, 0x534B5320},  // SKS
    {"so", "", 0, 0x534D4C20},  // SML
    {"sq", "", 0, 0x53514920},  // SQI
    {"sr", "", 0, 0x53524220},  // SRB
    {"st", "", 0, 0x53585420},  // SXT
    {"sv", "", 0, 0x53564520},  // SVE
    {"sw", "", 0, 0x53574B20},  // SWK
    {"syr", "", kLocaleRightToLeft, 0x53595220},  // SYR
    {"ta", "", 0, 0x54414D20},  // TAM
    {"te", "", 0, 0x54454C20},  // TEL
    {"tg", "", 0, 0x54414A20},  // TAJ
    {"th", "", 0, 0x54484120},  // THA
    {"ti", "", 0, 0x54475920},  // TGY
    {"tk", "", 0, 0x544B4D20},  // TKM
    {"tn", "", 0, 0x544E4120},  // TNA
    {"tr", "", kLocaleTurkicCasing, 0x54524B20},  // TRK
    {"ts", "", 0, 0x54534720},  // TSG
    {"tt", "", 0, 0x54415420},  // TAT
    {"ug", "", 0, 0x55594720},  // UYG
    {"uk", "", 0, 0x554B5220},  // UKR
    {"ur", "", kLocaleRightToLeft, 0x55524420},  // URD
    {"uz", "", 0, 0x555A4220},  // UZB
    {"ve", "", 0, 0x56454E20},  // VEN
    {"vi", "", 0, 0x56495420},  // VIT
    {"wo", "", 0, 0x574C4620},  // WLF
    {"xh", "", 0, 0x58485320},  // XHS
    {"yo", "", 0, 0x59424120},  // YBA
    {"zh", "", 0, 0x5A485320},  // ZHS
    {"zh", "CN", 0, 0x5A485320},  // ZHS
    {"zh", "HK", 0, 0x5A485320},  // ZHS
    {"zh", "MO", 0, 0x5A485320},  // ZHS
    {"zh", "TW", 0, 0x5A485420},  // ZHT
    {"zu", "", 0, 0x5A554C20},  // ZUL
};

bool isSeparator(char c) { return c == '-' || c == '_'; }

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The order of text[0 .. length - 1] (no NUL among them), ignoring case,
// against the NUL-terminated field: negative, 0 or positive.
constexpr int32_t compareField(const char* text, size_t length, const char* field) {
  for (size_t i = 0; i < length; ++i) {
    if (field[i] == '\0') return 1;
    const char a = lower(text[i]);
    const char b = lower(field[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return field[length] == '\0' ? 0 : -1;
}

constexpr bool languagesAscend() {
  for (int32_t i = 1; i < kRecordCount; ++i) {
    const char* before = kLocales[i - 1].language;
    if (compareField(before, std::char_traits<char>::length(before), kLocales[i].language) > 0) return false;
  }
  return true;
}
static_assert(languagesAscend(), "the record search needs the records sorted by language");

// The last record with this language and region (empty region: the
// language-only record), or null: the records of the language follow each
// other, found by binary search.
const LocaleRecord* findRecord(const char* language, size_t languageLength, const char* region,
                               size_t regionLength) {
  int32_t lo = 0;
  int32_t hi = kRecordCount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (compareField(language, languageLength, kLocales[mid].language) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const LocaleRecord* found = nullptr;
  for (int32_t i = lo; i < kRecordCount && compareField(language, languageLength, kLocales[i].language) == 0;
       ++i) {
    if (compareField(region, regionLength, kLocales[i].region) == 0) found = &kLocales[i];
  }
  return found;
}

size_t partLength(const char* text) {
  size_t length = 0;
  while (text[length] != '\0' && !isSeparator(text[length])) ++length;
  return length;
}

}  // namespace

const LocaleRecord* defaultLocale() { return &kLocales[0]; }

const LocaleRecord* parseLocaleTag(const char* text) {
  if (text == nullptr) return defaultLocale();
  size_t languageLength = partLength(text);
  const char* region = "";
  size_t regionLength = 0;
  if (isSeparator(text[languageLength])) {
    const char* part = text + languageLength + 1;
    size_t length = partLength(part);
    if (length == 4) {  // a script subtag: the region, if any, follows it
      if (isSeparator(part[length])) {
        part += length + 1;
        length = partLength(part);
      } else {
        length = 0;
      }
    }
    if (length == 2 || length == 3) {
      region = part;
      regionLength = length;
    }
  }
  // A region without a record of its own falls back to the language alone.
  const LocaleRecord* record = findRecord(text, languageLength, region, regionLength);
  if (record == nullptr && regionLength != 0) record = findRecord(text, languageLength, "", 0);
  return record != nullptr ? record : defaultLocale();
}

const LocaleRecord* parentLocale(const LocaleRecord* record) {
  if (record == nullptr || record == defaultLocale()) return nullptr;
  if (record->region[0] == '\0') return defaultLocale();
  const LocaleRecord* parent =
      findRecord(record->language, std::strlen(record->language), "", 0);
  return parent != nullptr ? parent : defaultLocale();
}

const char* localeLanguage(const LocaleRecord* record) { return record->language; }

uint32_t localeOpenTypeTag(const LocaleRecord* record) {
  return record != nullptr ? record->openTypeTag : kLocales[0].openTypeTag;
}

int32_t localeIsRightToLeft(const LocaleRecord* record) {
  return record != nullptr && (record->flags & kLocaleRightToLeft) != 0 ? 1 : 0;
}

int32_t localeUsesTurkicCasing(const LocaleRecord* record) {
  return record != nullptr && (record->flags & kLocaleTurkicCasing) != 0 ? 1 : 0;
}

}  // namespace mtext::cts
