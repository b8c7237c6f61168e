#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// The fixed English texts of durations, sizes, millisecond times and percentages, and the
/// language and country the process runs with. The texts depend only on their arguments and
/// use "." as the decimal point, except TimeToStringMSInt, which writes a comma. Callers reach
/// them through the one global Locale; any thread may call the const members.
class MLocale
{
public:
    /// The languages a locale can name.
    struct Language
    {
        // clang-format off
        /// Names in value order; "C" (1) is the process default, "English" (31) the parse default.
        enum Enum : int32_t
        {
            Default, C, Abkhazian, Afan, Afar, Afrikaans, Albanian, Amharic, Arabic, Armenian, Assamese,
            Aymara, Azerbaijani, Bashkir, Basque, Bengali, Bhutani, Bihari, Bislama, Breton, Bulgarian,
            Burmese, Byelorussian, Cambodian, Catalan, Chinese, Corsican, Croatian, Czech, Danish, Dutch,
            English, Esperanto, Estonian, Faroese, Fiji, Finnish, French, Frisian, Gaelic, Galician, Georgian,
            German, Greek, Greenlandic, Guarani, Gujarati, Hausa, Hebrew, Hindi, Hungarian, Icelandic,
            Indonesian, Interlingua, Interlingue, Inuktitut, Inupiak, Irish, Italian, Japanese, Javanese,
            Kannada, Kashmiri, Kazakh, Kinyarwanda, Kirghiz, Korean, Kurdish, Kurundi, Laothian, Latin,
            Latvian, Lingala, Lithuanian, Macedonian, Malagasy, Malay, Malayalam, Maltese, Maori, Marathi,
            Moldavian, Mongolian, Nauru, Nepali, Norwegian, Occitan, Oriya, Pashto, Persian, Polish,
            Portuguese, Punjabi, Quechua, RhaetoRomance, Romanian, Russian, Samoan, Sangho, Sanskrit, Serbian,
            SerboCroatian, Sesotho, Setswana, Shona, Sindhi, Singhalese, Siswati, Slovak, Slovenian, Somali,
            Spanish, Sundanese, Swahili, Swedish, Tagalog, Tajik, Tamil, Tatar, Telugu, Thai, Tibetan,
            Tigrinya, Tonga, Tsonga, Turkish, Turkmen, Twi, Uigur, Ukrainian, Urdu, Uzbek, Vietnamese,
            Volapuk, Welsh, Wolof, Xhosa, Yiddish, Yoruba, Zhuang, Zulu, Nynorsk
        };
        // clang-format on

        /// The 142 names in value order.
        static const char* const Names[142];
        /// The value named by text (ASCII case ignored), -1 when none.
        static int ParseString(const MStringT<60>& text);
    };
    /// The countries a locale can name.
    struct Country
    {
        // clang-format off
        /// Names in value order; "Default" (0) is the process default and the parse default.
        enum Enum : int32_t
        {
            Default, Afghanistan, Albania, Algeria, AmericanSamoa, Andorra, Angola, Anguilla, Antarctica,
            AntiguaAndBarbuda, Argentina, Armenia, Aruba, Australia, Austria, Azerbaijan, Bahamas, Bahrain,
            Bangladesh, Barbados, Belarus, Belgium, Belize, Benin, Bermuda, Bhutan, Bolivia,
            BosniaAndHerzegowina, Botswana, BouvetIsland, Brazil, BritishIndianOceanTerritory,
            BruneiDarussalam, Bulgaria, BurkinaFaso, Burundi, Cambodia, Cameroon, Canada, CapeVerde,
            CaymanIslands, CentralAfricanRepublic, Chad, Chile, China, ChristmasIsland, CocosIslands,
            Colombia, Comoros, DemocraticRepublicOfCongo, PeoplesRepublicOfCongo, CookIslands, CostaRica,
            IvoryCoast, Croatia, Cuba, Cyprus, CzechRepublic, Denmark, Djibouti, Dominica, DominicanRepublic,
            EastTimor, Ecuador, Egypt, ElSalvador, EquatorialGuinea, Eritrea, Estonia, Ethiopia,
            FalklandIslands, FaroeIslands, Fiji, Finland, France, MetropolitanFrance, FrenchGuiana,
            FrenchPolynesia, FrenchSouthernTerritories, Gabon, Gambia, Georgia, Germany, Ghana, Gibraltar,
            Greece, Greenland, Grenada, Guadeloupe, Guam, Guatemala, Guinea, GuineaBissau, Guyana, Haiti,
            HeardAndMcDonaldIslands, Honduras, HongKong, Hungary, Iceland, India, Indonesia, Iran, Iraq,
            Ireland, Israel, Italy, Jamaica, Japan, Jordan, Kazakhstan, Kenya, Kiribati,
            DemocraticRepublicOfKorea, RepublicOfKorea, Kuwait, Kyrgyzstan, Lao, Latvia, Lebanon, Lesotho,
            Liberia, LibyanArabJamahiriya, Liechtenstein, Lithuania, Luxembourg, Macau, Macedonia, Madagascar,
            Malawi, Malaysia, Maldives, Mali, Malta, MarshallIslands, Martinique, Mauritania, Mauritius,
            Mayotte, Mexico, Micronesia, Moldova, Monaco, Mongolia, Montserrat, Morocco, Mozambique, Myanmar,
            Namibia, Nauru, Nepal, Netherlands, NetherlandsAntilles, NewCaledonia, NewZealand, Nicaragua,
            Niger, Nigeria, Niue, NorfolkIsland, NorthernMarianaIslands, Norway, Oman, Pakistan, Palau,
            PalestinianTerritory, Panama, PapuaNewGuinea, Paraguay, Peru, Philippines, Pitcairn, Poland,
            Portugal, PuertoRico, Qatar, Reunion, Romania, RussianFederation, Rwanda, SaintKittsAndNevis,
            StLucia, StVincentAndTheGrenadines, Samoa, SanMarino, SaoTomeAndPrincipe, SaudiArabia, Senegal,
            Seychelles, SierraLeone, Singapore, Slovakia, Slovenia, SolomonIslands, Somalia, SouthAfrica,
            SouthGeorgiaAndTheSouthSandwichIslands, Spain, SriLanka, StHelena, StPierreAndMiquelon, Sudan,
            Suriname, SvalbardAndJanMayenIslands, Swaziland, Sweden, Switzerland, SyrianArabRepublic, Taiwan,
            Tajikistan, Tanzania, Thailand, Togo, Tokelau, Tonga, TrinidadAndTobago, Tunisia, Turkey,
            Turkmenistan, TurksAndCaicosIslands, Tuvalu, Uganda, Ukraine, UnitedArabEmirates, UnitedKingdom,
            UnitedStates, UnitedStatesMinorOutlyingIslands, Uruguay, Uzbekistan, Vanuatu, VaticanCityState,
            Venezuela, VietNam, BritishVirginIslands, USVirginIslands, WallisAndFutunaIslands, WesternSahara,
            Yemen, Yugoslavia, Zambia, Zimbabwe
        };
        // clang-format on

        /// The 241 names in value order.
        static const char* const Names[241];
        /// The value named by text (ASCII case ignored), -1 when none.
        static int ParseString(const MStringT<60>& text);
    };

    /// Language "C", country "Default".
    constexpr MLocale() = default;
    constexpr MLocale(Language::Enum language, Country::Enum country) : mLanguage(language), mCountry(country)
    {}

    /// The language the locale was made with; nothing in the texts depends on it.
    Language::Enum GetLanguage() const { return mLanguage; }
    /// The country the locale was made with; nothing in the texts depends on it.
    Country::Enum GetCountry() const { return mCountry; }

    /// "{0} min, {1} sec" below an hour, "{0} hours, {1} min" below a day, else "{0} days, {1} hours".
    [[nodiscard]] MStringT<60> SecondsToStringLong(long long seconds) const;
    /// Bytes up to 2047 (negative sizes too) as " B", then truncated " kB", " MB" and " GB".
    [[nodiscard]] MStringT<60> SizeToString(long long bytes) const;
    /// Seconds as milliseconds followed by " ms": 3, 2 or 1 decimals below 0.1, 1 and 10 ms,
    /// rounded to an integer from 10 ms; "0 ms" below 1e-10 s.
    [[nodiscard]] MStringT<60> TimeToStringMS(double seconds) const;
    /// Milliseconds as "1500ms" when allowMilliseconds is set and the count is not whole
    /// seconds, else as seconds with a decimal comma ("1,5 s", "2 s"); "0 s" for 0. A negative
    /// count is written as its magnitude after a "-".
    [[nodiscard]] MStringT<60> TimeToStringMSInt(int milliseconds, char allowMilliseconds) const;
    /// A ratio (1 is 100 %) as "50.0%", with two decimals when its magnitude is below 0.01.
    [[nodiscard]] MStringT<60> PercentsToString(double ratio) const;

private:
    Language::Enum mLanguage = Language::C;
    Country::Enum mCountry = Country::Default;
};

/// The process's locale: language "C", country "Default".
extern MLocale Locale;
