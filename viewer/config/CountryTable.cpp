// Generated once from the recorder's country list; the row numbers are stored in the
// recorder's configuration file, so rows, order and offsets must never be edited by hand.
#include "config/CountryTable.h"

namespace config
{

namespace
{

// Row i of this array is city number i in the recorder's configuration file, and each trailing
// comment equals the row's index. The array is sized by kCountryRowCount, so an extra row stops
// the build, while a missing one would leave a zero-filled row with a null name at the end. The
// order is not strictly alphabetical and some places appear twice under different names, so
// sorting or removing duplicates would change what stored numbers mean. Worked example: the
// default settings write CITY_INDEX=116 with TIMEZONE_INFO=9.000000, and row 116 holds 9.0; row
// 14's 8.75 is eight hours forty-five minutes.
constexpr CountryRow kRows[kCountryRowCount] = {
    { "Afghanistan", 4.5 }, // 0
    { "Akrotiri", 2.0 }, // 1
    { "Albania", 1.0 }, // 2
    { "Algeria", 1.0 }, // 3
    { "AmericanSamoa", -11.0 }, // 4
    { "Andorra", 1.0 }, // 5
    { "Angola", 1.0 }, // 6
    { "Anguilla", -4.0 }, // 7
    { "AntiguaandBarbuda", -4.0 }, // 8
    { "Argentina", -3.0 }, // 9
    { "Armenia", 4.0 }, // 10
    { "Aruba", -4.0 }, // 11
    { "Australia(Sydney)", 10.0 }, // 12
    { "Australia(Darwin)", 9.5 }, // 13
    { "Australia(Eucla)", 8.75 }, // 14
    { "Australia(Perth)", 8.0 }, // 15
    { "Australia(X-mas Is.)", 7.0 }, // 16
    { "Austria", 1.0 }, // 17
    { "Azerbaijan", 4.0 }, // 18
    { "Bahamas,The", -5.0 }, // 19
    { "Bahrain", 3.0 }, // 20
    { "Bangladesh", 6.0 }, // 21
    { "Barbados", -4.0 }, // 22
    { "Belarus", 2.0 }, // 23
    { "Belgium", 1.0 }, // 24
    { "Belize", -6.0 }, // 25
    { "Benin", 1.0 }, // 26
    { "Bermuda", -4.0 }, // 27
    { "Bhutan", 6.0 }, // 28
    { "Bolivia", -4.0 }, // 29
    { "BosniaandHerzegovina", 1.0 }, // 30
    { "Botswana", 2.0 }, // 31
    { "Brazil", -3.0 }, // 32
    { "BritishVirginIslands", -4.0 }, // 33
    { "Brunei", 8.0 }, // 34
    { "Bulgaria", 2.0 }, // 35
    { "BurkinaFaso", 0.0 }, // 36
    { "Burma", 6.5 }, // 37
    { "Burundi", 2.0 }, // 38
    { "Cambodia", 7.0 }, // 39
    { "Cameroon", 1.0 }, // 40
    { "Canada", -5.0 }, // 41
    { "CapeVerde", -1.0 }, // 42
    { "CaymanIslands", -5.0 }, // 43
    { "CentralAfricanRepublic", 1.0 }, // 44
    { "Chad", 1.0 }, // 45
    { "Chile", -4.0 }, // 46
    { "China", 8.0 }, // 47
    { "ChristmasIsland", 7.0 }, // 48
    { "Cocos(Keeling)Islands", 6.5 }, // 49
    { "Colombia", -5.0 }, // 50
    { "Comoros", 3.0 }, // 51
    { "Congo,DemocraticRepublicofthe", 1.0 }, // 52
    { "Congo,Republicofthe", 1.0 }, // 53
    { "CookIslands", -10.0 }, // 54
    { "CostaRica", -6.0 }, // 55
    { "Croatia", 1.0 }, // 56
    { "Cuba", -5.0 }, // 57
    { "Cyprus", 2.0 }, // 58
    { "CzechRepublic", 1.0 }, // 59
    { "Coted'Ivoire", 0.0 }, // 60
    { "Denmark", 1.0 }, // 61
    { "Dhekelia", 2.0 }, // 62
    { "Djibouti", 3.0 }, // 63
    { "Dominica", -4.0 }, // 64
    { "DominicanRepublic", -4.0 }, // 65
    { "EastTimor", 9.0 }, // 66
    { "Ecuador", -5.0 }, // 67
    { "Egypt", 2.0 }, // 68
    { "ElSalvador", -6.0 }, // 69
    { "EquatorialGuinea", 1.0 }, // 70
    { "Eritrea", 3.0 }, // 71
    { "Estonia", 2.0 }, // 72
    { "Ethiopia", 3.0 }, // 73
    { "EuropeanUnion", 1.0 }, // 74
    { "FalklandIslands(IslasMalvinas)", -4.0 }, // 75
    { "FaroeIslands", 0.0 }, // 76
    { "Fiji", 12.0 }, // 77
    { "Finland", 2.0 }, // 78
    { "France", 1.0 }, // 79
    { "FrenchPolynesia", -10.0 }, // 80
    { "Gabon", 1.0 }, // 81
    { "Gambia,The", 0.0 }, // 82
    { "Georgia", 4.0 }, // 83
    { "Germany", 1.0 }, // 84
    { "Ghana", 0.0 }, // 85
    { "Gibraltar", 1.0 }, // 86
    { "Greece", 2.0 }, // 87
    { "Greenland", -3.0 }, // 88
    { "Grenada", -4.0 }, // 89
    { "Guam", 10.0 }, // 90
    { "Guatemala", -6.0 }, // 91
    { "Guernsey", 0.0 }, // 92
    { "Guinea", 0.0 }, // 93
    { "Guinea-Bissau", 0.0 }, // 94
    { "Guyana", -4.0 }, // 95
    { "Haiti", -5.0 }, // 96
    { "HolySee(VaticanCity)", 1.0 }, // 97
    { "Honduras", -6.0 }, // 98
    { "Hungary", 1.0 }, // 99
    { "Iceland", 0.0 }, // 100
    { "India", 5.5 }, // 101
    { "Indonesia", 7.0 }, // 102
    { "Iran", 3.5 }, // 103
    { "Iraq", 3.0 }, // 104
    { "Ireland", 0.0 }, // 105
    { "Israel", 2.0 }, // 106
    { "Italy", 1.0 }, // 107
    { "Jamaica", -5.0 }, // 108
    { "Japan", 9.0 }, // 109
    { "Jersey", 0.0 }, // 110
    { "Jordan", 2.0 }, // 111
    { "Kazakhstan", 6.0 }, // 112
    { "Kenya", 3.0 }, // 113
    { "Kiribati", 12.0 }, // 114
    { "Korea,North(북한)", 9.0 }, // 115
    { "Korea,South(한국)", 9.0 }, // 116
    { "Kuwait", 3.0 }, // 117
    { "Kyrgyzstan", 6.0 }, // 118
    { "Laos", 7.0 }, // 119
    { "Latvia", 2.0 }, // 120
    { "Lebanon", 2.0 }, // 121
    { "Lesotho", 2.0 }, // 122
    { "Liberia", 0.0 }, // 123
    { "Libya", 2.0 }, // 124
    { "Liechtenstein", 1.0 }, // 125
    { "Lithuania", 2.0 }, // 126
    { "Luxembourg", 1.0 }, // 127
    { "Macedonia,Republicof", 1.0 }, // 128
    { "Madagascar", 3.0 }, // 129
    { "Malawi", 2.0 }, // 130
    { "Malaysia", 8.0 }, // 131
    { "Maldives", 5.0 }, // 132
    { "Mali", 0.0 }, // 133
    { "Malta", 1.0 }, // 134
    { "Man,Isleof", 0.0 }, // 135
    { "MarshallIslands", 12.0 }, // 136
    { "Mauritania", 0.0 }, // 137
    { "Mauritius", 4.0 }, // 138
    { "Mayotte", 3.0 }, // 139
    { "Mexico", -6.0 }, // 140
    { "Micronesia,FederatedStatesof", 11.0 }, // 141
    { "Moldova", 2.0 }, // 142
    { "Monaco", 1.0 }, // 143
    { "Mongolia", 8.0 }, // 144
    { "Montenegro", 1.0 }, // 145
    { "Montserrat", -4.0 }, // 146
    { "Morocco", 0.0 }, // 147
    { "Mozambique", 2.0 }, // 148
    { "Namibia", 1.0 }, // 149
    { "Nauru", 12.0 }, // 150
    { "Nepal", 5.75 }, // 151
    { "Netherlands", 1.0 }, // 152
    { "NetherlandsAntilles", -4.0 }, // 153
    { "NewCaledonia", 11.0 }, // 154
    { "NewZealand", 12.0 }, // 155
    { "Nicaragua", -6.0 }, // 156
    { "Niger", 1.0 }, // 157
    { "Nigeria", 1.0 }, // 158
    { "Niue", -11.0 }, // 159
    { "NorfolkIsland", 11.5 }, // 160
    { "NorthernMarianaIslands", 10.0 }, // 161
    { "Norway", 1.0 }, // 162
    { "Oman", 4.0 }, // 163
    { "Pakistan", 5.0 }, // 164
    { "Palau", 9.0 }, // 165
    { "Panama", -5.0 }, // 166
    { "PapuaNewGuinea", 10.0 }, // 167
    { "Paraguay", -4.0 }, // 168
    { "Peru", -5.0 }, // 169
    { "Philippines", 8.0 }, // 170
    { "PitcairnIslands", -9.0 }, // 171
    { "Poland", 1.0 }, // 172
    { "Portugal", 0.0 }, // 173
    { "PuertoRico", -4.0 }, // 174
    { "Qatar", 3.0 }, // 175
    { "Romania", 2.0 }, // 176
    { "Russia", 3.0 }, // 177
    { "Rwanda", 2.0 }, // 178
    { "SaintBarthelemy", -4.0 }, // 179
    { "SaintHelena", 0.0 }, // 180
    { "SaintKittsandNevis", -4.0 }, // 181
    { "SaintLucia", -4.0 }, // 182
    { "SaintMartin", -4.0 }, // 183
    { "SaintPierreandMiquelon", -3.0 }, // 184
    { "SaintVincentandtheGrenadines", -4.0 }, // 185
    { "Samoa", -11.0 }, // 186
    { "SanMarino", 1.0 }, // 187
    { "SaudiArabia", 3.0 }, // 188
    { "Senegal", 0.0 }, // 189
    { "SerbiaandMontenegro", 1.0 }, // 190
    { "Seychelles", 4.0 }, // 191
    { "SierraLeone", 0.0 }, // 192
    { "Singapore", 8.0 }, // 193
    { "Slovakia", 1.0 }, // 194
    { "Slovenia", 1.0 }, // 195
    { "SolomonIslands", 11.0 }, // 196
    { "Somalia", 3.0 }, // 197
    { "South Africa", 2.0 }, // 198
    { "Spain", 1.0 }, // 199
    { "SriLanka", 5.5 }, // 200
    { "Sudan", 3.0 }, // 201
    { "Suriname", -3.0 }, // 202
    { "Svalbard", 1.0 }, // 203
    { "Swaziland", 2.0 }, // 204
    { "Sweden", 1.0 }, // 205
    { "Switzerland", 1.0 }, // 206
    { "Syria", 2.0 }, // 207
    { "SaoTomeandPrincipe", 0.0 }, // 208
    { "Taiwan", 8.0 }, // 209
    { "Tajikistan", 5.0 }, // 210
    { "Tanzania", 3.0 }, // 211
    { "Thailand", 7.0 }, // 212
    { "Togo", 0.0 }, // 213
    { "Tokelau", -11.0 }, // 214
    { "Tonga", 13.0 }, // 215
    { "TrinidadandTobago", -4.0 }, // 216
    { "Tunisia", 1.0 }, // 217
    { "Turkey", 2.0 }, // 218
    { "Turkmenistan", 5.0 }, // 219
    { "TurksandCaicosIslands", -5.0 }, // 220
    { "Tuvalu", 12.0 }, // 221
    { "Uganda", 3.0 }, // 222
    { "Ukraine", 2.0 }, // 223
    { "UnitedArabEmirates", 4.0 }, // 224
    { "UnitedKingdom", 0.0 }, // 225
    { "UnitedStates Central", -6.0 }, // 226
    { "UnitedStates Eastern", -5.0 }, // 227
    { "UnitedStates Mountain", -7.0 }, // 228
    { "UnitedStates Pacific", -8.0 }, // 229
    { "Uruguay", -3.0 }, // 230
    { "Uzbekistan", 5.0 }, // 231
    { "Vanuatu", 11.0 }, // 232
    { "Venezuela", -4.5 }, // 233
    { "Vietnam", 7.0 }, // 234
    { "VirginIslands", -4.0 }, // 235
    { "WallisandFutuna", 12.0 }, // 236
    { "WesternSahara", 0.0 }, // 237
    { "Yemen", 3.0 }, // 238
    { "Zambia", 2.0 }, // 239
    { "Zimbabwe", 2.0 }, // 240
};

} // namespace

// Hands out the table as a pointer to its first row. The array has static storage, so the pointer
// stays valid for the whole run and is never freed by the caller. There is no bounds check: Parse
// keeps out-of-range city numbers such as 250 exactly as read, so a caller must test 0 <= index <
// kCountryRowCount before indexing. Offsets run from -11.0 to 13.0 hours, in steps as small as a
// quarter hour.
const CountryRow* CountryRows()
{
    // The array decays to a pointer, so nothing is copied, and the rows are const, so no caller
    // can change one through it.
    return kRows;
}

} // namespace config
