// The field names ADIF 3.1 defines, for telling a misspelt or made-up
// field from one that this log merely does not keep.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "adif/adif_reader.h"

namespace adif {

namespace {

// Sorted, each once.
constexpr std::array<std::string_view, 184> kFieldNames{
    "ADDRESS",
    "ADDRESS_INTL",
    "ADIF_VER",
    "AGE",
    "ALTITUDE",
    "ANT_AZ",
    "ANT_EL",
    "ANT_PATH",
    "ARRL_SECT",
    "AWARD_GRANTED",
    "AWARD_SUBMITTED",
    "A_INDEX",
    "BAND",
    "BAND_RX",
    "CALL",
    "CHECK",
    "CLASS",
    "CLUBLOG_QSO_UPLOAD_DATE",
    "CLUBLOG_QSO_UPLOAD_STATUS",
    "CNTY",
    "CNTY_ALT",
    "COMMENT",
    "COMMENT_INTL",
    "CONT",
    "CONTACTED_OP",
    "CONTEST_ID",
    "COUNTRY",
    "COUNTRY_INTL",
    "CQZ",
    "CREATED_TIMESTAMP",
    "CREDIT_GRANTED",
    "CREDIT_SUBMITTED",
    "DARC_DOK",
    "DCL_QSLRDATE",
    "DCL_QSLSDATE",
    "DCL_QSL_RCVD",
    "DCL_QSL_SENT",
    "DISTANCE",
    "DXCC",
    "EMAIL",
    "EQSL_QSLRDATE",
    "EQSL_QSLSDATE",
    "EQSL_QSL_RCVD",
    "EQSL_QSL_SENT",
    "EQ_CALL",
    "FISTS",
    "FISTS_CC",
    "FORCE_INIT",
    "FREQ",
    "FREQ_RX",
    "GRIDSQUARE",
    "GRIDSQUARE_EXT",
    "GUEST_OP",
    "HAMLOGEU_QSO_UPLOAD_DATE",
    "HAMLOGEU_QSO_UPLOAD_STATUS",
    "HAMQTH_QSO_UPLOAD_DATE",
    "HAMQTH_QSO_UPLOAD_STATUS",
    "HRDLOG_QSO_UPLOAD_DATE",
    "HRDLOG_QSO_UPLOAD_STATUS",
    "IOTA",
    "IOTA_ISLAND_ID",
    "ITUZ",
    "K_INDEX",
    "LAT",
    "LON",
    "LOTW_QSLRDATE",
    "LOTW_QSLSDATE",
    "LOTW_QSL_RCVD",
    "LOTW_QSL_SENT",
    "MAX_BURSTS",
    "MODE",
    "MORSE_KEY_INFO",
    "MORSE_KEY_TYPE",
    "MS_SHOWER",
    "MY_ALTITUDE",
    "MY_ANTENNA",
    "MY_ANTENNA_INTL",
    "MY_ARRL_SECT",
    "MY_CITY",
    "MY_CITY_INTL",
    "MY_CNTY",
    "MY_CNTY_ALT",
    "MY_COUNTRY",
    "MY_COUNTRY_INTL",
    "MY_CQ_ZONE",
    "MY_DARC_DOK",
    "MY_DXCC",
    "MY_FISTS",
    "MY_GRIDSQUARE",
    "MY_GRIDSQUARE_EXT",
    "MY_IOTA",
    "MY_IOTA_ISLAND_ID",
    "MY_ITU_ZONE",
    "MY_LAT",
    "MY_LON",
    "MY_MORSE_KEY_INFO",
    "MY_MORSE_KEY_TYPE",
    "MY_NAME",
    "MY_NAME_INTL",
    "MY_POSTAL_CODE",
    "MY_POSTAL_CODE_INTL",
    "MY_POTA_REF",
    "MY_RIG",
    "MY_RIG_INTL",
    "MY_SIG",
    "MY_SIG_INFO",
    "MY_SIG_INFO_INTL",
    "MY_SIG_INTL",
    "MY_SOTA_REF",
    "MY_STATE",
    "MY_STREET",
    "MY_STREET_INTL",
    "MY_USACA_COUNTIES",
    "MY_VUCC_GRIDS",
    "MY_WWFF_REF",
    "NAME",
    "NAME_INTL",
    "NOTES",
    "NOTES_INTL",
    "NR_BURSTS",
    "NR_PINGS",
    "OPERATOR",
    "OWNER_CALLSIGN",
    "PFX",
    "POTA_REF",
    "PRECEDENCE",
    "PROGRAMID",
    "PROGRAMVERSION",
    "PROP_MODE",
    "PUBLIC_KEY",
    "QRZCOM_QSO_DOWNLOAD_DATE",
    "QRZCOM_QSO_DOWNLOAD_STATUS",
    "QRZCOM_QSO_UPLOAD_DATE",
    "QRZCOM_QSO_UPLOAD_STATUS",
    "QSLMSG",
    "QSLMSG_INTL",
    "QSLMSG_RCVD",
    "QSLRDATE",
    "QSLSDATE",
    "QSL_RCVD",
    "QSL_RCVD_VIA",
    "QSL_SENT",
    "QSL_SENT_VIA",
    "QSL_VIA",
    "QSO_COMPLETE",
    "QSO_DATE",
    "QSO_DATE_OFF",
    "QSO_RANDOM",
    "QTH",
    "QTH_INTL",
    "REGION",
    "RIG",
    "RIG_INTL",
    "RST_RCVD",
    "RST_SENT",
    "RX_PWR",
    "SAT_MODE",
    "SAT_NAME",
    "SFI",
    "SIG",
    "SIG_INFO",
    "SIG_INFO_INTL",
    "SIG_INTL",
    "SILENT_KEY",
    "SKCC",
    "SOTA_REF",
    "SRX",
    "SRX_STRING",
    "STATE",
    "STATION_CALLSIGN",
    "STX",
    "STX_STRING",
    "SUBMODE",
    "SWL",
    "TEN_TEN",
    "TIME_OFF",
    "TIME_ON",
    "TX_PWR",
    "UKSMG",
    "USACA_COUNTIES",
    "VE_PROV",
    "VUCC_GRIDS",
    "WEB",
    "WWFF_REF",
};

// The comparison goes by byte value, in which '_' follows the capital letters: A_INDEX stands
// after AWARD_SUBMITTED, and EQ_CALL after EQSL_QSL_SENT. Equal neighbours pass, so a doubled name
// does not stop the build. An array size set above the number of names does: it leaves empty views
// after WWFF_REF, and those sort before it.
static_assert(std::is_sorted(kFieldNames.begin(), kFieldNames.end()));

// Needs at least one digit after the prefix and nothing but digits there: USERDEF12 passes,
// USERDEF and USERDEF1A do not. The size is tested first, so begin() + 7 stays inside the name.
// The header's USERDEFn tags depend on this: next() would otherwise leave them out as unknown, and
// take_header() would have no names to keep.
bool is_userdef(std::string_view name) {
    if (name.size() <= 7 || name.substr(0, 7) != "USERDEF") return false;
    return std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names in an open-addressing table four times their number, found by
// a hash of their bytes: a record's fields each ask, a million records'
// many millions of times.
class NameTable {
public:
    // Each name takes the first free slot at or after its hashed place, wrapping from the last
    // slot to the first.
    NameTable() {
        for (const std::string_view name : kFieldNames) {
            std::size_t i = place(name);
            while (!slots_[i].empty()) i = (i + 1) % kSize;
            slots_[i] = name;
        }
    }
    // Walks the same path as the constructor. Names are not removed, so the first empty slot
    // proves that the name is absent, and the many free slots make the walk end. An empty name
    // matches nothing, since only filled slots are compared.
    bool contains(std::string_view name) const {
        for (std::size_t i = place(name); !slots_[i].empty(); i = (i + 1) % kSize)
            if (slots_[i] == name) return true;
        return false;
    }

private:
    // The 184 names need at least 736 slots; 1024 leaves room for up to 256 names before the
    // assertion fails.
    static constexpr std::size_t kSize = 1024;
    static_assert(kSize >= 4 * kFieldNames.size());
    // The 32-bit product is meant to wrap. The cast keeps bytes above 0x7F from being
    // sign-extended, so the hash is the same whether char is signed or not.
    static std::size_t place(std::string_view name) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h % kSize;
    }
    // An empty view marks a free slot. The filled ones point at the string literals, which live as
    // long as the program.
    std::array<std::string_view, kSize> slots_{};
};

}  // namespace

// Expects upper case, as the comparisons are exact. A bare "APP_" fails the size test and is not
// in the table either. The table is built once, on the first call that reaches it; the language
// guards that against concurrent first calls, and afterwards it is only read.
bool is_adif_field(std::string_view upper_name) {
    if (upper_name.size() > 4 && upper_name.substr(0, 4) == "APP_") return true;
    if (is_userdef(upper_name)) return true;
    static const NameTable names;
    return names.contains(upper_name);
}

}  // namespace adif
