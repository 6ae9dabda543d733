/*
 * Keeps the language in use with its translated texts, picks a language from locale names, spells
 * numbers from 0 to 999 in words, and finds the voice clip to play. Everything that changes sits
 * in one State reached through S(). Use switches the language: it may first have to wait for
 * letters, in which case LettersIn finishes the switch later, and then it loads a catalogue that
 * Tr looks texts up in. English needs no catalogue, and it is what remains when a catalogue cannot
 * be loaded. Number words come from one function per language, or from a shared one for languages
 * that simply put the parts in a row.
 */
#include "platform/Language.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/compat/PageLetters.h"
#include "platform/compat/PageVoices.h"

namespace cp::lang {
namespace {

// English must stay first: English() and the initial State both take entry 0. The rest of the code
// holds pointers into this list and compares them by address, so it must not change while running.
const std::vector<Language> kLanguages = {
    {"en", 1, "English", false},
    {"ar", 2, "العربية", true},
    {"zh-Hans", 3, "中文（简体）", false},
    {"es", 4, "Español", false},
    {"pt-BR", 5, "Português (Brasil)", false},
    {"fr", 6, "Français", false},
    {"de", 7, "Deutsch", false},
    {"it", 8, "Italiano", false},
    {"tr", 9, "Türkçe", false},
    {"ru", 10, "Русский", false},
    {"pl", 11, "Polski", false},
    {"hi", 12, "हिन्दी", false},
    {"id", 13, "Bahasa Indonesia", false},
};

struct State {
    // Never null; it points into kLanguages, and a comparison with &English() tells whether texts
    // need translating.
    const Language* current = &kLanguages[0];
    Catalogue catalogue;
    std::filesystem::path contentDir;
    // Holds answers for one language and one content folder, so Use empties it at each switch.
    // VoiceClip hands out references to these values, which end when the map is cleared.
    std::map<std::string, std::string, std::less<>> voiceClips; // clip -> what plays, for `current`
    SystemLocales systemLocales = nullptr;
    // Empty when no switch is pending.
    std::string waiting; // a language whose letters a page is fetching
    LettersHook letters = nullptr;
};
State& S() {
    static State s;
    return s;
}

// Works byte by byte, so in the default C locale only A to Z change and the bytes of other UTF-8
// letters stay as they are. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Copies the bytes, since a text buffer need not be aligned for a 32-bit read. It checks no
// bounds: the caller must know that four bytes exist at `at`.
uint32_t Read32(std::string_view b, std::size_t at, bool swap) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    if (swap) v = __builtin_bswap32(v);
    return v;
}

// ---------------- number words ----------------

std::string EnglishWords(int n) {
    // This function and its siblings below index their tables directly, so n must lie in 0 to 999;
    // NumberInWords clamps it first. Here 342 gives "three hundred and forty-two".
    static const char* const small[] = {"zero",    "one",     "two",     "three",     "four",     "five",    "six",
                                        "seven",   "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                                        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    auto under100 = [&](int m) {
        if (m < 20) return std::string(small[m]);
        std::string s = tens[m / 10];
        if (m % 10) s += std::string("-") + small[m % 10];
        return s;
    };
    if (n < 100) return under100(n);
    std::string s = std::string(small[n / 100]) + " hundred";
    if (n % 100) s += " and " + under100(n % 100);
    return s;
}

// Up to 29 each number is one word from the table; above that the parts are joined, as in 47,
// "cuarenta y siete". Exactly 100 is "cien", but 101 takes "ciento" from the hundreds table and
// gives "ciento uno".
std::string Spanish(int n) {
    static const char* const u[] = {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve",
                                    "diez", "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete", "dieciocho", "diecinueve",
                                    "veinte", "veintiuno", "veintidós", "veintitrés", "veinticuatro", "veinticinco", "veintiséis",
                                    "veintisiete", "veintiocho", "veintinueve"};
    static const char* const t[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    static const char* const h[] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos", "seiscientos",
                                    "setecientos", "ochocientos", "novecientos"};
    auto under100 = [&](int m) {
        if (m < 30) return std::string(u[m]);
        std::string s = t[m / 10];
        if (m % 10) s += std::string(" y ") + u[m % 10];
        return s;
    };
    if (n < 100) return under100(n);
    if (n == 100) return "cien";
    std::string s = h[n / 100];
    if (n % 100) s += " " + under100(n % 100);
    return s;
}

// Puts " e " between all parts, so 342 is "trezentos e quarenta e dois". Exactly 100 has its own
// word, "cem", while 101 becomes "cento e um".
std::string Portuguese(int n) {
    static const char* const u[] = {"zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                    "dez", "onze", "doze", "treze", "catorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
    static const char* const t[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
    static const char* const h[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                                    "setecentos", "oitocentos", "novecentos"};
    auto under100 = [&](int m) {
        if (m < 20) return std::string(u[m]);
        std::string s = t[m / 10];
        if (m % 10) s += std::string(" e ") + u[m % 10];
        return s;
    };
    if (n < 100) return under100(n);
    if (n == 100) return "cem";
    std::string s = h[n / 100];
    if (n % 100) s += " e " + under100(n % 100);
    return s;
}

std::string French(int n) {
    static const char* const u[] = {"zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf",
                                    "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
    static const char* const t[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};
    auto under100 = [&](int m) -> std::string {
        if (m < 20) return u[m];
        if (m < 70) {
            std::string s = t[m / 10];
            if (m % 10 == 1) return s + " et un";
            if (m % 10) s += std::string("-") + u[m % 10];
            return s;
        }
        // From 60 to 79 the count runs on in twenties, so the rest is looked up among the teens:
        // 75 takes u[15] and gives "soixante-quinze". 71 is the one that needs "et".
        if (m < 80) return m == 71 ? "soixante et onze" : std::string("soixante-") + u[m - 60];
        if (m == 80) return "quatre-vingts";
        // Also one run of twenty: 91 takes u[11] and gives "quatre-vingt-onze". The final s of 80
        // is dropped as soon as a unit follows.
        return std::string("quatre-vingt-") + u[m - 80];
    };
    if (n < 100) return under100(n);
    std::string s = n / 100 == 1 ? "cent" : std::string(u[n / 100]) + " cent";
    if (n % 100) return s + " " + under100(n % 100);
    // "cent" takes an s only when it is multiplied and ends the number: 200 is "deux cents", 201
    // "deux cent un", and 100 plain "cent".
    return n / 100 == 1 ? s : s + "s";
}

std::string German(int n) {
    static const char* const u[] = {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun",
                                    "zehn", "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
    static const char* const t[] = {"", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};
    auto under100 = [&](int m) -> std::string {
        if (m < 20) return u[m];
        std::string s = t[m / 10];
        if (m % 10 == 0) return s;
        // The units come before the tens, and "eins" loses its s there: 21 is "einundzwanzig". At
        // the end of a number it stays whole, so 101 is "einhunderteins".
        return (m % 10 == 1 ? std::string("ein") : std::string(u[m % 10])) + "und" + s;
    };
    if (n < 100) return under100(n);
    std::string s = (n / 100 == 1 ? std::string("ein") : std::string(u[n / 100])) + "hundert";
    if (n % 100) s += under100(n % 100);
    return s;
}

std::string Italian(int n) {
    static const char* const u[] = {"zero", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove",
                                    "dieci", "undici", "dodici", "tredici", "quattordici", "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
    static const char* const t[] = {"", "", "venti", "trenta", "quaranta", "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};
    // `last` is true when the number stands alone and false after a hundred. It only matters for
    // 3, which is "tre" alone but takes an accent in 103, "centotré".
    auto under100 = [&](int m, bool last) -> std::string {
        if (m < 20) return m == 3 && !last ? "tré" : u[m];
        std::string s = t[m / 10];
        const int d = m % 10;
        // The final vowel of each tens word is a single byte, so pop_back removes a whole letter.
        if (d == 1 || d == 8) s.pop_back(); // ventuno, ventotto
        if (d == 3) return s + "tré";
        if (d) s += u[d];
        return s;
    };
    if (n < 100) return under100(n, true);
    std::string s = n / 100 == 1 ? "cento" : std::string(u[n / 100]) + "cento";
    if (n % 100) s += under100(n % 100, false);
    return s;
}

std::string Turkish(int n) {
    static const char* const u[] = {"sıfır", "bir", "iki", "üç", "dört", "beş", "altı", "yedi", "sekiz", "dokuz"};
    static const char* const t[] = {"", "on", "yirmi", "otuz", "kırk", "elli", "altmış", "yetmiş", "seksen", "doksan"};
    std::vector<std::string> parts;
    // One hundred is just "yüz", without a word for one; 342 is "üç yüz kırk iki".
    if (n >= 100) parts.push_back(n / 100 == 1 ? "yüz" : std::string(u[n / 100]) + " yüz");
    if (n % 100 >= 10) parts.push_back(t[(n % 100) / 10]);
    // A zero unit is left out, so 340 ends after its tens. Only the number 0 itself says its zero,
    // or the result would be empty.
    if (n % 10 || n == 0) parts.push_back(u[n % 10]);
    std::string s;
    for (auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

// Units, teens, tens and hundreds of a language that says a number as its parts in a row.
struct Parts {
    // Entries 0 to 19, used whole. Entry 0 is said only for the number 0.
    std::array<const char*, 20> small;
    // Indexed by the tens digit; entries 0 and 1 stay empty because smaller numbers come from
    // `small`.
    std::array<const char*, 10> tens;
    // Indexed by the hundreds digit; entry 0 is empty and not reached, since InParts looks here
    // only from 100 up.
    std::array<const char*, 10> hundreds;
};
// Collects the words from hundreds down to units and joins them with spaces. For 342 it takes
// hundreds[3], tens[4] and small[2]; for 315, hundreds[3] and small[15]; for 300, hundreds[3]
// alone.
std::string InParts(const Parts& p, int n) {
    std::vector<std::string> parts;
    if (n >= 100) parts.push_back(p.hundreds[n / 100]);
    const int m = n % 100;
    if (m >= 20) {
        parts.push_back(p.tens[m / 10]);
        if (m % 10) parts.push_back(p.small[m % 10]);
    } else if (m || n == 0) {
        parts.push_back(p.small[m]);
    }
    std::string s;
    for (auto& part : parts) s += (s.empty() ? "" : " ") + part;
    return s;
}

const Parts kRussian = {
    {"ноль", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять", "десять", "одиннадцать",
     "двенадцать", "тринадцать", "четырнадцать", "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"},
    {"", "", "двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"},
    {"", "сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"}};
const Parts kPolish = {
    {"zero", "jeden", "dwa", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć", "dziesięć", "jedenaście",
     "dwanaście", "trzynaście", "czternaście", "piętnaście", "szesnaście", "siedemnaście", "osiemnaście", "dziewiętnaście"},
    {"", "", "dwadzieścia", "trzydzieści", "czterdzieści", "pięćdziesiąt", "sześćdziesiąt", "siedemdziesiąt", "osiemdziesiąt",
     "dziewięćdziesiąt"},
    {"", "sto", "dwieście", "trzysta", "czterysta", "pięćset", "sześćset", "siedemset", "osiemset", "dziewięćset"}};

std::string Indonesian(int n) {
    static const char* const u[] = {"nol", "satu", "dua", "tiga", "empat", "lima", "enam", "tujuh", "delapan", "sembilan"};
    auto under100 = [&](int m) -> std::string {
        if (m < 10) return u[m];
        if (m == 10) return "sepuluh";
        if (m == 11) return "sebelas";
        // The teens are built from the unit and "belas", so 15 is "lima belas"; 10 and 11 have
        // words of their own and are caught above.
        if (m < 20) return std::string(u[m - 10]) + " belas";
        std::string s = std::string(u[m / 10]) + " puluh";
        if (m % 10) s += std::string(" ") + u[m % 10];
        return s;
    };
    if (n < 100) return under100(n);
    // One hundred is the single word "seratus"; from 200 on the digit comes first, as in "tiga
    // ratus" for 300.
    std::string s = n / 100 == 1 ? "seratus" : std::string(u[n / 100]) + " ratus";
    if (n % 100) s += " " + under100(n % 100);
    return s;
}

std::string Arabic(int n) {
    static const char* const u[] = {"صفر", "واحد", "اثنان", "ثلاثة", "أربعة", "خمسة", "ستة", "سبعة", "ثمانية", "تسعة", "عشرة",
                                    "أحد عشر", "اثنا عشر", "ثلاثة عشر", "أربعة عشر", "خمسة عشر", "ستة عشر", "سبعة عشر",
                                    "ثمانية عشر", "تسعة عشر"};
    static const char* const t[] = {"", "", "عشرون", "ثلاثون", "أربعون", "خمسون", "ستون", "سبعون", "ثمانون", "تسعون"};
    static const char* const h[] = {"", "مئة", "مئتان", "ثلاثمئة", "أربعمئة", "خمسمئة", "ستمئة", "سبعمئة", "ثمانمئة", "تسعمئة"};
    auto under100 = [&](int m) -> std::string {
        if (m < 20) return u[m];
        if (m % 10 == 0) return t[m / 10];
        return std::string(u[m % 10]) + " و" + t[m / 10]; // the units first: سبعة وأربعون
    };
    if (n < 100) return under100(n);
    std::string s = h[n / 100];
    // The joining letter is written against the word after it, so there is a space before it and
    // none behind. 347 is read as three hundred, and seven, and forty.
    if (n % 100) s += " و" + under100(n % 100);
    return s;
}

std::string Hindi(int n) {
    // The numbers below 100 do not follow from tens and units, so each has its own entry. The
    // index is the number itself: a word added or lost would shift all that come after it.
    static const char* const upTo99[] = {
        "शून्य", "एक", "दो", "तीन", "चार", "पाँच", "छह", "सात", "आठ", "नौ", "दस", "ग्यारह", "बारह", "तेरह", "चौदह", "पंद्रह",
        "सोलह", "सत्रह", "अठारह", "उन्नीस", "बीस", "इक्कीस", "बाईस", "तेईस", "चौबीस", "पच्चीस", "छब्बीस", "सत्ताईस", "अट्ठाईस",
        "उनतीस", "तीस", "इकतीस", "बत्तीस", "तैंतीस", "चौंतीस", "पैंतीस", "छत्तीस", "सैंतीस", "अड़तीस", "उनतालीस", "चालीस",
        "इकतालीस", "बयालीस", "तैंतालीस", "चवालीस", "पैंतालीस", "छियालीस", "सैंतालीस", "अड़तालीस", "उनचास", "पचास", "इक्यावन",
        "बावन", "तिरपन", "चौवन", "पचपन", "छप्पन", "सत्तावन", "अट्ठावन", "उनसठ", "साठ", "इकसठ", "बासठ", "तिरसठ", "चौंसठ",
        "पैंसठ", "छियासठ", "सड़सठ", "अड़सठ", "उनहत्तर", "सत्तर", "इकहत्तर", "बहत्तर", "तिहत्तर", "चौहत्तर", "पचहत्तर",
        "छिहत्तर", "सतहत्तर", "अठहत्तर", "उन्यासी", "अस्सी", "इक्यासी", "बयासी", "तिरासी", "चौरासी", "पचासी", "छियासी",
        "सत्तासी", "अट्ठासी", "नवासी", "नब्बे", "इक्यानवे", "बानवे", "तिरानवे", "चौरानवे", "पचानवे", "छियानवे", "सत्तानवे",
        "अट्ठानवे", "निन्यानवे"};
    if (n < 100) return upTo99[n];
    std::string s = std::string(upTo99[n / 100]) + " सौ";
    if (n % 100) s += std::string(" ") + upTo99[n % 100];
    return s;
}

std::string Chinese(int n) {
    static const char* const d[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return d[n];
    std::string s;
    // For 305 the digits are 3, 0 and 5: the empty tens place must be spoken as 零 before the unit.
    // 300 has no unit either and stays 三百.
    const int hundreds = n / 100, tens = n / 10 % 10, units = n % 10;
    if (hundreds) s += std::string(d[hundreds]) + "百";
    if (tens) {
        if (tens > 1 || hundreds) s += d[tens]; // 十五, but 三百一十五
        s += "十";
    } else if (hundreds && units) {
        s += "零"; // 三百零五
    }
    if (units) s += d[units];
    return s;
}

} // namespace

// ---------------- languages ----------------

const std::vector<Language>& All() { return kLanguages; }
const Language& English() { return kLanguages[0]; }

// Compares exactly, capitals included, so "pt-br" finds nothing. Names as a system writes them go
// through ForLocale.
const Language* ByCode(std::string_view code) {
    for (const auto& l : kLanguages)
        if (code == l.code) return &l;
    return nullptr;
}

// Looks for the stored id, which is not the position in the list: English has id 1 at position 0.
const Language* ById(int id) {
    for (const auto& l : kLanguages)
        if (l.id == id) return &l;
    return nullptr;
}

const Language* ForLocale(std::string_view locale) {
    // "pt_BR.UTF-8@euro" -> "pt-br"; subtags split on '-'.
    std::string s = Lower(locale.substr(0, locale.find_first_of(".@")));
    std::replace(s.begin(), s.end(), '_', '-');
    if (s.empty() || s == "c" || s == "posix") return nullptr;
    const std::string first = s.substr(0, s.find('-'));
    if (first == "zh") {
        // Simplified unless the traditional script or a region that writes it is named.
        for (const char* t : {"-hant", "-tw", "-hk", "-mo"})
            if (s.find(t) != std::string::npos) return nullptr;
        return ByCode("zh-Hans");
    }
    // Needed because the list holds only "pt-BR", which the plain comparison below would not match
    // with "pt". Any Portuguese locale gets it.
    if (first == "pt") return ByCode("pt-BR");
    // Only the language part is compared, so "es_MX" finds "es" and the region is ignored.
    for (const auto& l : kLanguages)
        if (first == l.code) return &l;
    return nullptr;
}

// The order of preference decides: {"nl-NL", "fr-CA"} gives French, as Dutch is not in the list.
// An empty list, or one without a match, gives English.
const Language& Match(const std::vector<std::string>& preferred) {
    for (const auto& p : preferred)
        if (const Language* l = ForLocale(p)) return *l;
    return English();
}

void SetSystemLocales(SystemLocales hook) { S().systemLocales = hook; }

// Asks the hook anew at each call. With no hook the list is empty, which Match answers with
// English.
std::vector<std::string> SystemPreferred() { return S().systemLocales ? S().systemLocales() : std::vector<std::string>{}; }

// ---------------- catalogues ----------------

bool Catalogue::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    // A file that does not open leaves the texts loaded before in place; from LoadBytes on, a
    // failure leaves the catalogue empty.
    if (!in) {
        error = "it cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadBytes(ss.str(), error);
}

bool Catalogue::LoadBytes(std::string_view b, std::string& error) {
    texts_.clear();
    // The header of a compiled gettext catalogue is seven 32-bit numbers, 28 bytes. This check is
    // what makes the Read32 calls on the header stay inside the buffer.
    if (b.size() < 28) {
        error = "it is too short to be a catalogue";
        return false;
    }
    uint32_t magic;
    std::memcpy(&magic, b.data(), 4);
    // The magic number read backwards means the file was written in the other byte order; each
    // number read from it is then swapped.
    const bool swap = magic == 0xde120495u;
    if (magic != 0x950412deu && !swap) {
        error = "it is not a compiled catalogue (.mo)";
        return false;
    }
    // Only the upper half, the major revision, must be 0; a minor revision is accepted.
    if (Read32(b, 4, swap) >> 16 != 0) {
        error = "its format revision is unknown";
        return false;
    }
    const uint32_t count = Read32(b, 8, swap), originals = Read32(b, 12, swap), translations = Read32(b, 16, swap);
    // Each table entry takes 8 bytes. Dividing the room left, instead of multiplying count, cannot
    // overflow whatever count the file claims, and testing `at` first keeps the subtraction from
    // wrapping. With 100 bytes and a table at 28, 72 / 8 leaves room for 9 entries.
    auto tableFits = [&](uint32_t at) { return at <= b.size() && (b.size() - at) / 8 >= count; };
    if (!tableFits(originals) || !tableFits(translations)) {
        error = "it is cut short (its tables run past its end)";
        return false;
    }
    auto text = [&](uint32_t table, uint32_t i, std::string_view& out) {
        // An entry is a length followed by the offset of the text from the start of the file.
        const uint32_t length = Read32(b, table + 8 * i, swap), at = Read32(b, table + 8 * i + 4, swap);
        // The comparison is >= so that one byte is left for the NUL: a text at 90 in a file of 100
        // bytes may be at most 9 long.
        if (at > b.size() || length >= b.size() - at) return false; // the text and its closing NUL
        out = b.substr(at, length);
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view key, value;
        if (!text(originals, i, key) || !text(translations, i, value)) {
            error = "it is cut short (text " + std::to_string(i + 1) + " runs past its end)";
            // Drops the texts read so far, so a damaged file never leaves half a catalogue in use.
            texts_.clear();
            return false;
        }
        if (key.empty()) continue; // the header
        // A plural entry ("one\0many"): its first forms are the ones kept.
        key = key.substr(0, key.find('\0'));
        value = value.substr(0, value.find('\0'));
        // The strings are copied, so the file's buffer may go after loading. An empty translation
        // is not stored, since Find uses an empty result to say that there is none.
        if (!value.empty()) texts_.emplace(std::string(key), std::string(value));
    }
    return true;
}

// Returns a view into the stored text, good until the catalogue is loaded again or replaced.
std::string_view Catalogue::Find(std::string_view english, std::string_view context) const {
    if (context.empty()) {
        auto it = texts_.find(english);
        return it == texts_.end() ? std::string_view() : std::string_view(it->second);
    }
    std::string key;
    key.reserve(context.size() + 1 + english.size());
    // A text with a context is stored in the catalogue under the context, the byte 4 and the
    // English text, so the same key is put together here.
    key.append(context).append(1, '\x04').append(english);
    auto it = texts_.find(key);
    return it == texts_.end() ? std::string_view() : std::string_view(it->second);
}

// ---------------- the language in use ----------------

bool Use(std::string_view code, const std::filesystem::path& contentDir) {
    State& s = S();
    const Language* l = ByCode(code);
    // An unknown code is treated as a request for English and succeeds.
    if (!l) l = &English();
    // Kept even when the switch has to wait, because LettersIn starts it again with this folder.
    s.contentDir = contentDir;
    // A new choice replaces one still waiting for its letters, so late letters cannot bring back
    // the language chosen before.
    s.waiting.clear();
    // A page fetches the font of a language's script as it starts speaking it: until it is in,
    // the texts stay as they are (never letters drawn as boxes), and then change (LettersIn).
    if (l != &English()) {
        const compat::Letters letters = s.letters ? s.letters(l->code) : compat::WantLetters(l->code);
        if (letters == compat::Letters::Coming) {
            s.waiting = l->code;
            Log("language " + s.waiting + ": its letters are being fetched; the texts change to it when they are in");
            // True here means accepted, not done: Current() and the texts stay as they were until
            // LettersIn.
            return true;
        }
        if (letters == compat::Letters::Missing) {
            LogWarning("language " + std::string(l->code) + ": its letters cannot be fetched (offline, and never fetched "
                       "before); the texts stay in " + s.current->code);
            // Returns before anything of the language in use is cleared, so its texts and voice
            // clips go on working.
            return false;
        }
    }
    // From here on the old language is given up. Going back to English first means that a failure
    // below leaves a complete state, not a new language with old texts or clips.
    s.voiceClips.clear();
    s.catalogue = Catalogue();
    s.current = &English();
    if (l == &English()) return true;
    compat::WantVoices(l->code); // a page fetches them (platform/compat/PageVoices.h)
    const std::filesystem::path file = contentDir / "locale" / (std::string(l->code) + ".mo");
    std::string error;
    if (!s.catalogue.Load(file, error)) {
        LogWarning("language " + std::string(l->code) + ": the catalogue " + file.string() + " cannot be used (" + error +
                   "); the texts stay in English");
        s.catalogue = Catalogue();
        return false;
    }
    // Set only once the catalogue has loaded, so Current() never names a language whose texts
    // could not be read.
    s.current = l;
    Log("language: " + std::string(l->code) + " (" + std::to_string(s.catalogue.size()) + " texts)");
    return true;
}

const Language& Current() { return *S().current; }
const std::string& Waiting() { return S().waiting; }

void SetLettersHook(LettersHook hook) { S().letters = hook; }

// Returns whether a language was waiting, not whether the switch worked; Use logs a failure. If
// the letters are still on their way, Use puts the language back in `waiting`.
bool LettersIn() {
    State& s = S();
    if (s.waiting.empty()) return false;
    // A copy is needed: Use takes a view of the code and clears `waiting` before it has finished
    // with that view.
    const std::string code = s.waiting;
    Use(code, s.contentDir);
    return true;
}
const std::filesystem::path& ContentDir() { return S().contentDir; }

// A text without a translation comes back in English. The result views either the argument or the
// catalogue, so it must not be kept past the next Use or past the argument's own life.
std::string_view Tr(std::string_view english) {
    const State& s = S();
    if (s.current == &English() || english.empty()) return english;
    const std::string_view t = s.catalogue.Find(english);
    return t.empty() ? english : t;
}

std::string TrNumber(std::string_view english, long long value) {
    std::string out(Tr(english));
    // Plain replacement of the first "%d", not printf: other percent signs stay as they are, and a
    // translation without "%d" is returned without the number.
    if (auto at = out.find("%d"); at != std::string::npos) out.replace(at, 2, std::to_string(value));
    return out;
}

std::string NumberInWords(int n, std::string_view code) {
    // Keeps the tables in range: -3 is spelled as 0 and 1500 as 999.
    n = std::clamp(n, 0, 999);
    // An empty code stands for the language in use; a code with no function of its own ends in
    // English below.
    const std::string_view c = code.empty() ? std::string_view(Current().code) : code;
    if (c == "es") return Spanish(n);
    if (c == "pt-BR") return Portuguese(n);
    if (c == "fr") return French(n);
    if (c == "de") return German(n);
    if (c == "it") return Italian(n);
    if (c == "tr") return Turkish(n);
    if (c == "ru") return InParts(kRussian, n);
    if (c == "pl") return InParts(kPolish, n);
    if (c == "id") return Indonesian(n);
    if (c == "ar") return Arabic(n);
    if (c == "hi") return Hindi(n);
    if (c == "zh-Hans") return Chinese(n);
    return EnglishWords(n);
}

bool ReadNumberWords(std::string_view words, int& out) {
    // Spells out each number from 0 to 999 and compares, first in the language in use and then in
    // English. Only the exact wording of NumberInWords is recognised, apart from capitals:
    // "Forty-Two" gives 42, "forty two" gives nothing. `out` is left alone when nothing matches.
    const std::string wanted = Lower(words);
    for (std::string_view code : {std::string_view(Current().code), std::string_view("en")})
        for (int n = 0; n <= 999; ++n)
            if (Lower(NumberInWords(n, code)) == wanted) {
                out = n;
                return true;
            }
    return false;
}

// Lets files that have come or gone since be noticed, because VoiceClip remembers its answers.
// References it returned from the map are no longer valid after this.
void ForgetVoiceClips() { S().voiceClips.clear(); }

const std::string& VoiceClip(const std::string& clip) {
    State& s = S();
    // Returns the caller's own string, so the argument must outlive the result; a temporary would
    // not.
    if (s.current == &English() || clip.empty()) return clip;
    auto it = s.voiceClips.find(clip);
    if (it == s.voiceClips.end()) {
        const std::string local = std::string(s.current->code) + "/" + clip;
        std::error_code ec;
        // In French the clip "intro" is looked for as sounds/fr/intro.ogg, then .wav. The form of
        // exists that takes an error code does not throw for a path it cannot examine; such a path
        // counts as not there.
        const bool there = std::filesystem::exists(s.contentDir / "sounds" / (local + ".ogg"), ec) ||
                           std::filesystem::exists(s.contentDir / "sounds" / (local + ".wav"), ec);
        // The plain name is remembered too when there is no local recording, so the disk is asked
        // about each clip once, not at every playing.
        it = s.voiceClips.emplace(clip, there ? local : clip).first;
    }
    return it->second;
}

} // namespace cp::lang
