/*
 * Turns language and country names into their positions in two fixed name tables, and formats
 * durations, byte counts and ratios as short texts. Both parsing methods hand their table to
 * MResolveKeyword, which keeps one hash resolver per table, built at the first look-up and only
 * read afterwards, so parsing needs no set-up call. The formatting methods are independent of each
 * other and of the object: each compares its argument with fixed limits, picks a unit or a
 * precision, and lets MStringFormatter fill the pattern. The tables and the code share one rule: a
 * name's position is its value, so the order of the entries matters as much as their spelling.
 */
#include "kernel/MLocale.h"

#include "kernel/MKeywordResolver.h"
#include "kernel/MStringFormatter.h"

#include <cmath>

// The instance at namespace scope. The formatting methods below read none of its members, so they
// give the same text through this object as through another MLocale.
MLocale Locale;

// A name's index here is the number ParseString returns: "Default" is 0, "English" 31, "German" 42
// and "Nynorsk" 141. Inserting or reordering entries therefore renumbers the languages behind
// them, while appending leaves existing values alone. The order need not be alphabetical, since
// the look-up hashes ("Nynorsk" stands after "Zulu"). If the list had fewer entries than the array
// size, the rest would be null pointers, which the resolver accepts but does not match; too many
// entries would not compile.
const char* const MLocale::Language::Names[142] = {
    "Default",     "C",          "Abkhazian",   "Afan",      "Afar",          "Afrikaans",
    "Albanian",    "Amharic",    "Arabic",      "Armenian",  "Assamese",      "Aymara",
    "Azerbaijani", "Bashkir",    "Basque",      "Bengali",   "Bhutani",       "Bihari",
    "Bislama",     "Breton",     "Bulgarian",   "Burmese",   "Byelorussian",  "Cambodian",
    "Catalan",     "Chinese",    "Corsican",    "Croatian",  "Czech",         "Danish",
    "Dutch",       "English",    "Esperanto",   "Estonian",  "Faroese",       "Fiji",
    "Finnish",     "French",     "Frisian",     "Gaelic",    "Galician",      "Georgian",
    "German",      "Greek",      "Greenlandic", "Guarani",   "Gujarati",      "Hausa",
    "Hebrew",      "Hindi",      "Hungarian",   "Icelandic", "Indonesian",    "Interlingua",
    "Interlingue", "Inuktitut",  "Inupiak",     "Irish",     "Italian",       "Japanese",
    "Javanese",    "Kannada",    "Kashmiri",    "Kazakh",    "Kinyarwanda",   "Kirghiz",
    "Korean",      "Kurdish",    "Kurundi",     "Laothian",  "Latin",         "Latvian",
    "Lingala",     "Lithuanian", "Macedonian",  "Malagasy",  "Malay",         "Malayalam",
    "Maltese",     "Maori",      "Marathi",     "Moldavian", "Mongolian",     "Nauru",
    "Nepali",      "Norwegian",  "Occitan",     "Oriya",     "Pashto",        "Persian",
    "Polish",      "Portuguese", "Punjabi",     "Quechua",   "RhaetoRomance", "Romanian",
    "Russian",     "Samoan",     "Sangho",      "Sanskrit",  "Serbian",       "SerboCroatian",
    "Sesotho",     "Setswana",   "Shona",       "Sindhi",    "Singhalese",    "Siswati",
    "Slovak",      "Slovenian",  "Somali",      "Spanish",   "Sundanese",     "Swahili",
    "Swedish",     "Tagalog",    "Tajik",       "Tamil",     "Tatar",         "Telugu",
    "Thai",        "Tibetan",    "Tigrinya",    "Tonga",     "Tsonga",        "Turkish",
    "Turkmen",     "Twi",        "Uigur",       "Ukrainian", "Urdu",          "Uzbek",
    "Vietnamese",  "Volapuk",    "Welsh",       "Wolof",     "Xhosa",         "Yiddish",
    "Yoruba",      "Zhuang",     "Zulu",        "Nynorsk"};

// Returns the index in Names, or -1 for an unknown or empty text, so a caller must test for -1
// before using the result as an index; "Default" is a real match and gives 0. ASCII case and
// diacritics are ignored but the length must agree: "ENGLISH" gives 31, while "English " with a
// trailing blank gives -1.
int MLocale::Language::ParseString(const MStringT<60>& text)
{
    // The count must equal the array size above. A smaller number would compile and leave the last
    // names unfindable; a larger one would make the table build read past the array. The array is
    // itself a template argument, so this call has its own resolver, separate from the one for
    // countries.
    return MResolveKeyword<142, Names>(text);
}

// Positions are the values here too: "Default" is 0, "Afghanistan" 1, "Brazil" 30 and "Zimbabwe"
// 240. The numbering is independent of the language table: "Fiji" is 72 here but 35 there, so an
// index means nothing without knowing its table. Names of several words are written without
// blanks, and the look-up does not skip blanks in the text, so "UnitedStates" matches and "United
// States" does not.
const char* const MLocale::Country::Names[241] = {"Default",
                                                  "Afghanistan",
                                                  "Albania",
                                                  "Algeria",
                                                  "AmericanSamoa",
                                                  "Andorra",
                                                  "Angola",
                                                  "Anguilla",
                                                  "Antarctica",
                                                  "AntiguaAndBarbuda",
                                                  "Argentina",
                                                  "Armenia",
                                                  "Aruba",
                                                  "Australia",
                                                  "Austria",
                                                  "Azerbaijan",
                                                  "Bahamas",
                                                  "Bahrain",
                                                  "Bangladesh",
                                                  "Barbados",
                                                  "Belarus",
                                                  "Belgium",
                                                  "Belize",
                                                  "Benin",
                                                  "Bermuda",
                                                  "Bhutan",
                                                  "Bolivia",
                                                  "BosniaAndHerzegowina",
                                                  "Botswana",
                                                  "BouvetIsland",
                                                  "Brazil",
                                                  "BritishIndianOceanTerritory",
                                                  "BruneiDarussalam",
                                                  "Bulgaria",
                                                  "BurkinaFaso",
                                                  "Burundi",
                                                  "Cambodia",
                                                  "Cameroon",
                                                  "Canada",
                                                  "CapeVerde",
                                                  "CaymanIslands",
                                                  "CentralAfricanRepublic",
                                                  "Chad",
                                                  "Chile",
                                                  "China",
                                                  "ChristmasIsland",
                                                  "CocosIslands",
                                                  "Colombia",
                                                  "Comoros",
                                                  "DemocraticRepublicOfCongo",
                                                  "PeoplesRepublicOfCongo",
                                                  "CookIslands",
                                                  "CostaRica",
                                                  "IvoryCoast",
                                                  "Croatia",
                                                  "Cuba",
                                                  "Cyprus",
                                                  "CzechRepublic",
                                                  "Denmark",
                                                  "Djibouti",
                                                  "Dominica",
                                                  "DominicanRepublic",
                                                  "EastTimor",
                                                  "Ecuador",
                                                  "Egypt",
                                                  "ElSalvador",
                                                  "EquatorialGuinea",
                                                  "Eritrea",
                                                  "Estonia",
                                                  "Ethiopia",
                                                  "FalklandIslands",
                                                  "FaroeIslands",
                                                  "Fiji",
                                                  "Finland",
                                                  "France",
                                                  "MetropolitanFrance",
                                                  "FrenchGuiana",
                                                  "FrenchPolynesia",
                                                  "FrenchSouthernTerritories",
                                                  "Gabon",
                                                  "Gambia",
                                                  "Georgia",
                                                  "Germany",
                                                  "Ghana",
                                                  "Gibraltar",
                                                  "Greece",
                                                  "Greenland",
                                                  "Grenada",
                                                  "Guadeloupe",
                                                  "Guam",
                                                  "Guatemala",
                                                  "Guinea",
                                                  "GuineaBissau",
                                                  "Guyana",
                                                  "Haiti",
                                                  "HeardAndMcDonaldIslands",
                                                  "Honduras",
                                                  "HongKong",
                                                  "Hungary",
                                                  "Iceland",
                                                  "India",
                                                  "Indonesia",
                                                  "Iran",
                                                  "Iraq",
                                                  "Ireland",
                                                  "Israel",
                                                  "Italy",
                                                  "Jamaica",
                                                  "Japan",
                                                  "Jordan",
                                                  "Kazakhstan",
                                                  "Kenya",
                                                  "Kiribati",
                                                  "DemocraticRepublicOfKorea",
                                                  "RepublicOfKorea",
                                                  "Kuwait",
                                                  "Kyrgyzstan",
                                                  "Lao",
                                                  "Latvia",
                                                  "Lebanon",
                                                  "Lesotho",
                                                  "Liberia",
                                                  "LibyanArabJamahiriya",
                                                  "Liechtenstein",
                                                  "Lithuania",
                                                  "Luxembourg",
                                                  "Macau",
                                                  "Macedonia",
                                                  "Madagascar",
                                                  "Malawi",
                                                  "Malaysia",
                                                  "Maldives",
                                                  "Mali",
                                                  "Malta",
                                                  "MarshallIslands",
                                                  "Martinique",
                                                  "Mauritania",
                                                  "Mauritius",
                                                  "Mayotte",
                                                  "Mexico",
                                                  "Micronesia",
                                                  "Moldova",
                                                  "Monaco",
                                                  "Mongolia",
                                                  "Montserrat",
                                                  "Morocco",
                                                  "Mozambique",
                                                  "Myanmar",
                                                  "Namibia",
                                                  "Nauru",
                                                  "Nepal",
                                                  "Netherlands",
                                                  "NetherlandsAntilles",
                                                  "NewCaledonia",
                                                  "NewZealand",
                                                  "Nicaragua",
                                                  "Niger",
                                                  "Nigeria",
                                                  "Niue",
                                                  "NorfolkIsland",
                                                  "NorthernMarianaIslands",
                                                  "Norway",
                                                  "Oman",
                                                  "Pakistan",
                                                  "Palau",
                                                  "PalestinianTerritory",
                                                  "Panama",
                                                  "PapuaNewGuinea",
                                                  "Paraguay",
                                                  "Peru",
                                                  "Philippines",
                                                  "Pitcairn",
                                                  "Poland",
                                                  "Portugal",
                                                  "PuertoRico",
                                                  "Qatar",
                                                  "Reunion",
                                                  "Romania",
                                                  "RussianFederation",
                                                  "Rwanda",
                                                  "SaintKittsAndNevis",
                                                  "StLucia",
                                                  "StVincentAndTheGrenadines",
                                                  "Samoa",
                                                  "SanMarino",
                                                  "SaoTomeAndPrincipe",
                                                  "SaudiArabia",
                                                  "Senegal",
                                                  "Seychelles",
                                                  "SierraLeone",
                                                  "Singapore",
                                                  "Slovakia",
                                                  "Slovenia",
                                                  "SolomonIslands",
                                                  "Somalia",
                                                  "SouthAfrica",
                                                  "SouthGeorgiaAndTheSouthSandwichIslands",
                                                  "Spain",
                                                  "SriLanka",
                                                  "StHelena",
                                                  "StPierreAndMiquelon",
                                                  "Sudan",
                                                  "Suriname",
                                                  "SvalbardAndJanMayenIslands",
                                                  "Swaziland",
                                                  "Sweden",
                                                  "Switzerland",
                                                  "SyrianArabRepublic",
                                                  "Taiwan",
                                                  "Tajikistan",
                                                  "Tanzania",
                                                  "Thailand",
                                                  "Togo",
                                                  "Tokelau",
                                                  "Tonga",
                                                  "TrinidadAndTobago",
                                                  "Tunisia",
                                                  "Turkey",
                                                  "Turkmenistan",
                                                  "TurksAndCaicosIslands",
                                                  "Tuvalu",
                                                  "Uganda",
                                                  "Ukraine",
                                                  "UnitedArabEmirates",
                                                  "UnitedKingdom",
                                                  "UnitedStates",
                                                  "UnitedStatesMinorOutlyingIslands",
                                                  "Uruguay",
                                                  "Uzbekistan",
                                                  "Vanuatu",
                                                  "VaticanCityState",
                                                  "Venezuela",
                                                  "VietNam",
                                                  "BritishVirginIslands",
                                                  "USVirginIslands",
                                                  "WallisAndFutunaIslands",
                                                  "WesternSahara",
                                                  "Yemen",
                                                  "Yugoslavia",
                                                  "Zambia",
                                                  "Zimbabwe"};

// Follows the same rules as the language look-up: the index in this table, or -1 when no name is
// equal. Abbreviations and prefixes are not matched, so "United" gives -1 even though several
// names begin with it.
int MLocale::Country::ParseString(const MStringT<60>& text)
{
    // Names means the country table here, because the method's own class is searched first. The
    // 241 has to change together with the array size, as for the languages.
    return MResolveKeyword<241, Names>(text);
}

// Shows the two largest fitting units and cuts off what is smaller instead of rounding: 7325
// seconds give "2 hours, 2 min" and the last 5 seconds are dropped. The unit words are fixed, with
// no singular form, so 90000 seconds give "1 days, 1 hours".
MStringT<60> MLocale::SecondsToStringLong(long long seconds) const
{
    // The limits are tested in ascending order, so each later branch may rely on the count being
    // at least the previous limit. This one covers 0 ("0 min, 0 sec") to 3599 ("59 min, 59 sec").
    // Every negative count also lands here, and since C++ division truncates toward zero both
    // numbers carry the sign: -90 gives -1 and -30.
    if (seconds < 3600)
        return MStringFormatter("{0} min, {1} sec").arg(seconds / 60).arg(seconds % 60);
    // The operators % and / group from the left, so the second number is the remainder of the hour
    // in whole minutes, 0 to 59. For 86399 seconds that is 23 hours and 3599 / 60 = 59 minutes.
    if (seconds < 86400)
        return MStringFormatter("{0} hours, {1} min").arg(seconds / 3600).arg(seconds % 3600 / 60);
    // Days are the largest unit and grow without limit; the hours left over stay within 0 to 23.
    return MStringFormatter("{0} days, {1} hours").arg(seconds / 86400).arg(seconds % 86400 / 3600);
}

// Works in steps of 1024 but changes the unit only from two whole units on, so in kB and MB the
// number runs from 2 to 2047 and no "1 kB" or "1 MB" appears. Division cuts off the rest: 3071
// bytes give "2 kB".
MStringT<60> MLocale::SizeToString(long long bytes) const
{
    // 2047 is 2 * 1024 - 1, the last count below two kB. Negative counts stop here as well and are
    // written in bytes whatever their size.
    if (bytes <= 2047)
        return MStringFormatter("{0} B").arg(bytes);
    // 2097151 is 2 * 1048576 - 1. At that limit the quotient is 2047, and one byte more gives "2
    // MB".
    if (bytes <= 2097151)
        return MStringFormatter("{0} kB").arg(bytes / 1024);
    // 2147483647 is 2 * 1073741824 - 1, so this branch ends at 2047 MB. The parameter is a long
    // long, so larger counts still reach the line below.
    if (bytes <= 2147483647)
        return MStringFormatter("{0} MB").arg(bytes / 1048576);
    // No larger unit follows, so 1099511627776 bytes come out as 1024 GB.
    return MStringFormatter("{0} GB").arg(bytes / 1073741824);
}

// Takes seconds but writes milliseconds, with more decimals the smaller the value, so that short
// times keep about two significant digits: 0.456 ms is rounded to 0.46, 4.56 ms to 4.6 and 45.6 ms
// to 46. The unit does not change for long times; 2.5 seconds are written as 2500 ms.
MStringT<60> MLocale::TimeToStringMS(double seconds) const
{
    // Only the choice of the precision uses the absolute value. The signed argument is what gets
    // formatted, so a negative time has the same number of decimals as its positive counterpart.
    const double magnitude = std::fabs(seconds);
    // The limits are in seconds, not milliseconds: 0.0001 below is 0.1 ms, 0.001 is 1 ms and 0.01
    // is 10 ms. Rounding noise around zero ends here as a plain "0 ms" without decimals or sign. A
    // NaN fails every one of these comparisons and so takes the last format.
    if (magnitude < 1e-10)
        return "0 ms";
    // Precision 0 rounds half to even and writes an integer.
    const char* const format = magnitude < 0.0001  ? "{0.3} ms"
                               : magnitude < 0.001 ? "{0.2} ms"
                               : magnitude < 0.01  ? "{0.1} ms"
                                                   : "{0.0} ms";
    // The conversion to milliseconds happens after the format was chosen, so the precision depends
    // on the unrounded value.
    return MStringFormatter(format).arg(seconds * 1000);
}

// The fraction is written as the digits of a three-digit fraction without its trailing zeros,
// so 1050 ms give "1,05 s". A negative count keeps its sign in front even below one second.
MStringT<60> MLocale::TimeToStringMSInt(int milliseconds, char allowMilliseconds) const
{
    // Zero leaves before the sign and fraction handling, and reads "0 s" whether or not
    // milliseconds are allowed.
    if (milliseconds == 0)
        return "0 s";
    // Widened before taking the absolute value, because the magnitude of the smallest int does not
    // fit an int: -2147483648 becomes 2147483648 here.
    const long long magnitude = std::llabs(static_cast<long long>(milliseconds));
    // Taken from the magnitude, since the remainder of a negative number would be negative and
    // could not serve as digits behind the comma. The range is 0 to 999.
    int fraction = static_cast<int>(magnitude % 1000);
    // With allowMilliseconds set, a count that is not a whole number of seconds is written in
    // milliseconds however large it is: 1500 gives "1500ms", without a blank, while 2000 goes on
    // and gives "2 s". The signed argument is used, so no separate sign is needed.
    if (fraction != 0 && allowMilliseconds != 0)
        return MStringFormatter("{0}ms").arg(milliseconds);
    // The sign is kept as a text of its own because the whole seconds can be 0, which has no sign:
    // -50 must give "-0,05 s".
    const MStringT<60> sign = milliseconds < 0 ? "-" : "";
    // Besides writing whole seconds without a comma (-3000 gives "-3 s"), this return keeps a zero
    // fraction away from the loop below, which would not end for 0.
    if (fraction == 0)
        return MStringFormatter("{0}{1} s").arg(sign).arg(magnitude / 1000);
    // The width the fraction must have when written, leading zeros included; it starts at three
    // because the fraction counts thousandths.
    int digits = 3;
    // Strips trailing zeros. The value and the width have to shrink together: 50 becomes 5 with
    // width 2, 500 becomes 5 with width 1, and 5 stays 5 with width 3. As the fraction is 1 to 999
    // here, at most two rounds run and the width stays at least 1.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    MStringT<60> fractionText;
    // Writes the fraction in base 10, filled with zeros on the left up to the width. Without the
    // filling, 1005, 1050 and 1500 ms would all read "1,5 s"; with it they give "1,005 s", "1,05
    // s" and "1,5 s".
    fractionText.InitializeInt(fraction, 10, static_cast<char>(digits), u'0');
    // The decimal comma is part of the pattern and does not depend on a language or country
    // setting.
    return MStringFormatter("{0}{1},{2} s").arg(sign).arg(magnitude / 1000).arg(fractionText);
}

// Takes a ratio, where 1 stands for 100%, and does not limit it to 0 to 1. From 1% on one decimal
// is written, below that two: 0.1234 gives 12.3 and 0.00456 gives 0.46.
MStringT<60> MLocale::PercentsToString(double ratio) const
{
    // The limit 0.01 is compared with the ratio before it is multiplied by 100, and by absolute
    // value, so -0.1234 also gets one decimal. The test sees the unrounded ratio: 0.00999 still
    // uses two decimals although it rounds up to a full percent.
    return MStringFormatter(std::fabs(ratio) >= 0.01 ? "{0.1}%" : "{0.2}%").arg(ratio * 100);
}
