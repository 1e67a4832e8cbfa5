// The interface identifiers and type tables of the object model, which late-bound clients
// reach every member through; a build's tables follow its vtables row for row.

#include "engine/common/objectmodel/LexmonTypeLib.h"

namespace parlan::lexmon {

namespace {

using ole::propGet;
using ole::propPut;

#ifdef LEXMON_QPM
constexpr IID IID_ILanguages = {
    0x610742B2, 0x0C0E, 0x4EA5, {0xAC, 0x4B, 0x7B, 0xF4, 0xEB, 0xF6, 0x7E, 0x37}};
constexpr IID IID_ILanguage = {
    0x631F05C6, 0x97DC, 0x41B5, {0xAF, 0x7C, 0xD7, 0xFA, 0x2B, 0x8D, 0xC6, 0x8A}};
constexpr IID IID_IPartsOfSpeech = {
    0x009BBE6F, 0xD879, 0x4C49, {0x8D, 0xFB, 0x2E, 0x81, 0x4A, 0xD5, 0x27, 0x12}};
constexpr IID IID_IPartOfSpeech = {
    0x37DF03A3, 0x9036, 0x444A, {0xAE, 0x87, 0xF5, 0x0A, 0xEA, 0x41, 0x0C, 0xCE}};
constexpr IID IID_ICountries = {
    0x38024B0B, 0x1FB7, 0x41A7, {0x86, 0xF9, 0x18, 0xFD, 0x7F, 0x5D, 0x00, 0x26}};
constexpr IID IID_ICountry = {
    0x92D55B38, 0x5898, 0x4097, {0xA9, 0xA2, 0x93, 0x96, 0x84, 0x43, 0xC7, 0x59}};
constexpr IID IID_IWords = {
    0x96ACE7DD, 0x693F, 0x4CDB, {0x9B, 0x61, 0x85, 0xA2, 0x1F, 0xC5, 0x31, 0x54}};
constexpr IID IID_IWord = {
    0xB790DEE7, 0xAFE0, 0x4B9A, {0x9D, 0xCB, 0xC1, 0xB9, 0x9E, 0x5E, 0x1A, 0xF3}};
constexpr IID IID_IActiveWord = {
    0xC4B258B9, 0x3197, 0x45AD, {0x88, 0x50, 0x97, 0x69, 0x58, 0x2F, 0x42, 0x5F}};
constexpr IID IID_IMorphology = {
    0xF8C15DF9, 0xA1A3, 0x4C05, {0xA8, 0x02, 0xDB, 0xA1, 0x1A, 0x2F, 0x76, 0x58}};
constexpr IID IID_IGuesses = {
    0x40173AA2, 0x302C, 0x4927, {0xB7, 0xD1, 0xFB, 0x25, 0x95, 0x7F, 0x7B, 0x98}};
constexpr IID IID_IGuess = {
    0x1CC01960, 0x81AE, 0x48C5, {0x9E, 0x5D, 0x7D, 0x0B, 0xEB, 0x87, 0x4D, 0xAE}};
constexpr IID IID_IInflections = {
    0x7E3BBFAE, 0x8502, 0x4B68, {0x9B, 0xCD, 0xCD, 0xD1, 0xC7, 0xF1, 0x4E, 0x6A}};
constexpr IID IID_IInflection = {
    0x79049559, 0x4F20, 0x4E4A, {0x9C, 0x87, 0x79, 0x95, 0x73, 0xF1, 0xBB, 0x0A}};
constexpr IID IID_IBooks = {
    0x2555E71A, 0xF165, 0x4362, {0xAF, 0xCB, 0xEF, 0xCC, 0x71, 0x24, 0xB0, 0x64}};
constexpr IID IID_IBook = {
    0x69F7A72B, 0x02ED, 0x4BDB, {0x9B, 0x54, 0xAD, 0x5E, 0xA1, 0x40, 0x25, 0x1A}};
constexpr IID IID_ITenses = {
    0x9CEEBEF9, 0x935C, 0x404D, {0xA8, 0x64, 0x35, 0x3F, 0x9C, 0xBE, 0x76, 0xAF}};
constexpr IID IID_ITense = {
    0x92342A46, 0xA339, 0x482B, {0xAE, 0xBB, 0x08, 0x9B, 0x90, 0x88, 0x4B, 0xEA}};
constexpr IID IID_ISameTypes = {
    0x3CDA8140, 0x72BA, 0x47F1, {0x89, 0x85, 0xEC, 0xBC, 0x5B, 0x33, 0x85, 0xC1}};
constexpr IID IID_ISameType = {
    0x23923348, 0x9F0A, 0x48C7, {0x9B, 0x52, 0xA7, 0xC2, 0x33, 0x60, 0x8A, 0xC8}};
constexpr IID IID_IRelatedWords = {
    0x25B97614, 0x88A1, 0x47FF, {0x8F, 0x3D, 0x7B, 0x61, 0xA1, 0x78, 0x26, 0xB5}};
constexpr IID IID_IRelatedWord = {
    0x58ADEF88, 0xA3A4, 0x44F8, {0x92, 0x0F, 0x2D, 0xC5, 0x50, 0xF0, 0x24, 0xDE}};

// Coclass Language: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Language = {
    0xCBBD9A42, 0x058D, 0x4B35, {0xA7, 0x7D, 0x18, 0xDA, 0xB6, 0x55, 0x23, 0x46}};
// Coclass PartsOfSpeech: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_PartsOfSpeech = {
    0xFDB56257, 0xD562, 0x427A, {0x9D, 0x56, 0x67, 0xBC, 0xEC, 0xAB, 0xC6, 0x12}};
// Coclass PartOfSpeech: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_PartOfSpeech = {
    0x33D8915F, 0x0AC3, 0x4B63, {0xB3, 0x7D, 0xF5, 0x20, 0xAC, 0xB0, 0xA4, 0x90}};
// Coclass Countries: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Countries = {
    0xAC09EDF9, 0x371F, 0x41FD, {0xAF, 0x77, 0x7D, 0xB9, 0xA9, 0x67, 0xB4, 0xE5}};
// Coclass Country: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Country = {
    0x53A087C9, 0x618E, 0x4B79, {0x88, 0xBD, 0x80, 0x02, 0x3C, 0x92, 0xC5, 0x9A}};
// Coclass Words: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Words = {
    0xF53CAC65, 0xE977, 0x4FB3, {0xAC, 0xC4, 0x42, 0xAC, 0x1D, 0xEC, 0x3C, 0xFF}};
// Coclass Word: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Word = {
    0x234CC607, 0xC05F, 0x4C9A, {0x9B, 0xA9, 0x80, 0x9B, 0x4F, 0x7C, 0xD5, 0x6D}};
// Coclass ActiveWord: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_ActiveWord = {
    0xB370EC12, 0x8473, 0x48C0, {0xAB, 0x34, 0x9F, 0x26, 0x4B, 0x5F, 0xB6, 0x2A}};
// Coclass Morphology: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Morphology = {
    0x9E9256DA, 0xE711, 0x4085, {0xB3, 0x6D, 0x81, 0xC5, 0xE0, 0x09, 0x02, 0x44}};
// Coclass Guesses: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Guesses = {
    0xAF386D19, 0x423F, 0x450F, {0xB3, 0x1E, 0x3B, 0xE3, 0xF9, 0x9D, 0x7E, 0xD3}};
// Coclass Guess: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Guess = {
    0x4DE9971E, 0xD8A9, 0x4F00, {0x91, 0x15, 0x2E, 0x09, 0x14, 0xB0, 0x4A, 0x29}};
// Coclass Inflections: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Inflections = {
    0xAEFB3976, 0x5121, 0x4F99, {0x84, 0x31, 0x66, 0xE8, 0x63, 0xBC, 0x88, 0x36}};
// Coclass Inflection: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Inflection = {
    0xFA448FBE, 0xAB36, 0x4A6F, {0xAE, 0xA5, 0x56, 0x35, 0x66, 0xB2, 0x49, 0x9A}};
// Coclass Books: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Books = {
    0xB008E07D, 0xF987, 0x4FCF, {0xB6, 0xB7, 0xED, 0x61, 0xFE, 0x94, 0x2A, 0x7E}};
// Coclass Book: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Book = {
    0xBA6BA456, 0x2802, 0x45EC, {0x80, 0x33, 0x6E, 0xF7, 0x0D, 0x4E, 0xC7, 0x31}};
// Coclass Tenses: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Tenses = {
    0xD37A3992, 0xE24A, 0x4592, {0xB9, 0xD2, 0x4C, 0x8C, 0xCE, 0x0B, 0xE1, 0x69}};
// Coclass Tense: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Tense = {
    0x378711C8, 0x6AD9, 0x481F, {0xA4, 0x84, 0x58, 0x26, 0xD2, 0xF0, 0x32, 0x1C}};
// Coclass SameTypes: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_SameTypes = {
    0xF87BDDEC, 0x93B2, 0x41DB, {0xB7, 0x8D, 0x2E, 0x81, 0x9D, 0xF2, 0x44, 0x1E}};
// Coclass SameType: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_SameType = {
    0x0B1ADF47, 0x8D11, 0x4B6E, {0xAF, 0xD2, 0x7E, 0x19, 0xB5, 0x1E, 0xFA, 0x59}};
// Coclass RelatedWords: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_RelatedWords = {
    0x2A208732, 0x1EC0, 0x42F6, {0x88, 0x2D, 0x81, 0x7D, 0x2C, 0x85, 0x60, 0x26}};
// Coclass RelatedWord: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_RelatedWord = {
    0xF3614A2E, 0x6A4F, 0x4E01, {0xA1, 0xC6, 0x6A, 0xB0, 0xAD, 0x61, 0x3B, 0x1C}};

#else
constexpr IID IID_ILanguages = {
    0xE61A587E, 0x7614, 0x411B, {0xA7, 0x97, 0x51, 0x83, 0xD9, 0xE3, 0x9C, 0xD4}};
constexpr IID IID_ILanguage = {
    0x917373DE, 0xB295, 0x41D2, {0x9D, 0x44, 0xDE, 0x9A, 0xDE, 0x97, 0x1F, 0x7B}};
constexpr IID IID_IPartsOfSpeech = {
    0xB457A85B, 0x5FFA, 0x482F, {0xB0, 0xB4, 0x1E, 0x4C, 0xDF, 0x2E, 0xAD, 0x58}};
constexpr IID IID_IPartOfSpeech = {
    0x8B615A3D, 0x9C07, 0x4029, {0x82, 0x91, 0x83, 0x7B, 0x00, 0x00, 0x2B, 0x22}};
constexpr IID IID_ICountries = {
    0x17DC83ED, 0x3A0C, 0x431C, {0x83, 0x63, 0x86, 0xD2, 0xAC, 0x94, 0xBE, 0x33}};
constexpr IID IID_ICountry = {
    0x1DD7F118, 0x0702, 0x4970, {0x8F, 0x77, 0x37, 0x08, 0xD5, 0x81, 0x3E, 0x3D}};
constexpr IID IID_IWords = {
    0xE71121D6, 0x7104, 0x474B, {0x9C, 0x55, 0x6F, 0x5C, 0x67, 0x75, 0xCE, 0x1E}};
constexpr IID IID_IWord = {
    0xD61246B2, 0x89BB, 0x4FDF, {0xAD, 0x3B, 0xB5, 0x6C, 0x2E, 0x02, 0x1A, 0x47}};
constexpr IID IID_IActiveWord = {
    0x083B71A7, 0xF719, 0x44C1, {0x80, 0xF3, 0x2C, 0xB9, 0xB1, 0x47, 0xEF, 0x6A}};
constexpr IID IID_IMorphology = {
    0x591442AB, 0xB9A4, 0x40EE, {0x80, 0xEB, 0xBB, 0xFA, 0xA3, 0x7F, 0xD5, 0xCA}};
constexpr IID IID_IGuesses = {
    0x4179DF0D, 0x0081, 0x4BBB, {0xA8, 0x3F, 0xA8, 0x83, 0x2F, 0x0A, 0x91, 0x80}};
constexpr IID IID_IGuess = {
    0xD10DCACD, 0x3549, 0x4F7B, {0xB4, 0xF2, 0x25, 0xE7, 0x2A, 0xC3, 0xCF, 0xE1}};
constexpr IID IID_IInflections = {
    0x4B016EA9, 0xE33F, 0x40E9, {0x84, 0xFB, 0xB8, 0xDB, 0xE2, 0x22, 0x3D, 0x7E}};
constexpr IID IID_IInflection = {
    0x91D4F407, 0x305A, 0x4E61, {0x8C, 0xE0, 0x56, 0x7E, 0xAC, 0x90, 0xBB, 0x32}};
constexpr IID IID_IBooks = {
    0xAB276FDD, 0xFD70, 0x48E5, {0xA3, 0xC1, 0x1A, 0xC5, 0xC5, 0xA5, 0xF6, 0xB3}};
constexpr IID IID_IBook = {
    0xD69D474F, 0xD4B3, 0x4253, {0xA8, 0x61, 0x74, 0xB8, 0x51, 0xDA, 0xC4, 0x9E}};
constexpr IID IID_ITenses = {
    0xEA5CE9DA, 0x369F, 0x4E6F, {0x98, 0xAE, 0xC7, 0xDB, 0x3C, 0xB9, 0xDF, 0x23}};
constexpr IID IID_ITense = {
    0x2689F240, 0x2AAD, 0x4DAB, {0x9F, 0xE3, 0x20, 0x26, 0x32, 0x23, 0x75, 0xE4}};
constexpr IID IID_ISameTypes = {
    0x16751463, 0x0FCB, 0x40B0, {0x8C, 0x6B, 0x1F, 0xFA, 0x70, 0xF1, 0xC2, 0xE2}};
constexpr IID IID_ISameType = {
    0xCD0ECCDB, 0x2AE2, 0x497C, {0xA9, 0x47, 0x45, 0xEC, 0xE3, 0x5A, 0x7B, 0x9A}};
constexpr IID IID_IRelatedWords = {
    0x12778F55, 0x3B4D, 0x46FD, {0xA8, 0xEF, 0x09, 0xE9, 0xAB, 0x63, 0x8C, 0x91}};
constexpr IID IID_IRelatedWord = {
    0xD294A51C, 0x11DC, 0x49BB, {0x8A, 0xFF, 0x71, 0x95, 0xDE, 0x57, 0xD7, 0x1B}};

// Coclass Language: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Language = {
    0xD6FD1C32, 0xFDE3, 0x4BBD, {0xA4, 0xD9, 0xBA, 0xD4, 0xA3, 0x3D, 0xE8, 0x3B}};
// Coclass PartsOfSpeech: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_PartsOfSpeech = {
    0x06FD9AF3, 0x61EC, 0x40AA, {0xBE, 0x74, 0x64, 0x87, 0x8C, 0x0E, 0xF6, 0x7E}};
// Coclass PartOfSpeech: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_PartOfSpeech = {
    0xC4920043, 0xDEB5, 0x4F3D, {0xAD, 0x20, 0x04, 0x1A, 0x58, 0x14, 0x51, 0xD8}};
// Coclass Countries: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Countries = {
    0xB0CB9750, 0x427D, 0x48E3, {0x82, 0x79, 0xEB, 0x6A, 0x9C, 0x44, 0xF1, 0x7C}};
// Coclass Country: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Country = {
    0x01BD3DEA, 0xAC57, 0x4D47, {0x84, 0xC0, 0xA2, 0x4D, 0xF9, 0x17, 0x43, 0x61}};
// Coclass Words: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Words = {
    0xC14B3E74, 0xCC7C, 0x4641, {0x90, 0x04, 0xF6, 0xD1, 0x22, 0x2F, 0x0F, 0x1B}};
// Coclass Word: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Word = {
    0xB88BA90D, 0x0BED, 0x4FEC, {0xA0, 0x82, 0x35, 0xE2, 0x65, 0xFF, 0x66, 0xC9}};
// Coclass ActiveWord: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_ActiveWord = {
    0xC1BA3BC6, 0x8CDD, 0x4D2E, {0xB1, 0x7D, 0x85, 0x34, 0xC8, 0xDA, 0x5F, 0x6E}};
// Coclass Morphology: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Morphology = {
    0xF4A4A0CE, 0x2F1A, 0x436C, {0xB0, 0xA7, 0xAA, 0xCB, 0xA7, 0x3E, 0x60, 0xAE}};
// Coclass Guesses: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Guesses = {
    0xE303F08B, 0x220C, 0x45A0, {0xB0, 0x9F, 0x05, 0x3D, 0xBA, 0xB3, 0x81, 0x71}};
// Coclass Guess: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Guess = {
    0x1E12C89A, 0xD8B9, 0x4E54, {0xAB, 0x0F, 0x40, 0x1E, 0x6C, 0x1A, 0xE0, 0x7C}};
// Coclass Inflections: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Inflections = {
    0xF9CD5948, 0x454C, 0x42A9, {0xA7, 0xCD, 0x48, 0xE6, 0x08, 0x22, 0x5E, 0x34}};
// Coclass Inflection: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Inflection = {
    0x369796E6, 0xA8B6, 0x485A, {0x88, 0x38, 0x4C, 0xFC, 0x28, 0x77, 0x44, 0xC3}};
// Coclass Books: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Books = {
    0xAF70E53B, 0x143F, 0x42D5, {0x80, 0xEE, 0x68, 0x99, 0xB1, 0x30, 0xA5, 0x6B}};
// Coclass Book: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Book = {
    0x2704B14F, 0xF928, 0x4D04, {0x8F, 0x78, 0x7D, 0xD0, 0x3D, 0x85, 0xE6, 0xB0}};
// Coclass Tenses: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Tenses = {
    0x2D2F1C8B, 0xAB6E, 0x44DD, {0xA3, 0xC5, 0x3A, 0xDD, 0x68, 0xB1, 0xB8, 0x17}};
// Coclass Tense: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_Tense = {
    0x616BDC89, 0x99C2, 0x417D, {0x96, 0xBB, 0x6F, 0x7A, 0x3D, 0x4F, 0xE7, 0x8C}};
// Coclass SameTypes: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_SameTypes = {
    0x2C9EC5BA, 0x3F39, 0x4828, {0xBB, 0xE3, 0x03, 0xFE, 0x9D, 0x56, 0x7A, 0x3E}};
// Coclass SameType: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_SameType = {
    0x5193ABA7, 0x9F01, 0x470E, {0x89, 0xA1, 0x6F, 0x22, 0x84, 0xE4, 0xF7, 0x28}};
// Coclass RelatedWords: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_RelatedWords = {
    0x56BBA73F, 0x7651, 0x437E, {0xAB, 0xB1, 0x2F, 0x0B, 0x30, 0x1F, 0xA6, 0x0B}};
// Coclass RelatedWord: no class factory; named for completeness of the type library.
[[maybe_unused]] constexpr CLSID CLSID_RelatedWord = {
    0xBEBE1630, 0xFA9F, 0x4F17, {0x87, 0x21, 0x2A, 0xC3, 0x38, 0xEC, 0xA5, 0x8D}};
#endif

const ole::MemberInfo kLanguagesMembers[] = {
    propGet<&ILanguages::get_Count>("Count", 1),
    propGet<&ILanguages::get_Item>("Item", 0, "Index"),
    propGet<&ILanguages::get__NewEnum>("_NewEnum", -4),
    propGet<&ILanguages::get_GetIndex>("GetIndex", 201, "silcode"),
    propPut<&ILanguages::put_stringdata>("stringdata", 202),
    propGet<&ILanguages::get_ListColor>("ListColor", 203),
    propPut<&ILanguages::put_htmldir>("htmldir", 204),
#ifdef LEXMON_QPM
    propGet<&ILanguages::get_filter>("Filter", 205),
#else
    propGet<&ILanguages::get_filter>("filter", 205),
#endif
#ifdef LEXMON_QPM
    withHelp(propGet<&ILanguages::get_Copyright>("Copyright", 206), "copyright<tab>name<tab>email"),
#else
    propGet<&ILanguages::get_Copyright>("Copyright", 206),
#endif
};

const ole::MemberInfo kLanguageMembers[] = {
    propGet<&ILanguage::get_Name>("Name", 3),
    propGet<&ILanguage::get_id>("id", 201),
    propGet<&ILanguage::get_silcode>("silcode", 202),
    propGet<&ILanguage::get_population>("population", 203),
    propGet<&ILanguage::get_family>("family", 204),
    propGet<&ILanguage::get_PartsOfSpeech>("PartsOfSpeech", 205),
    propGet<&ILanguage::get_Wherespoken>("Wherespoken", 206),
    propGet<&ILanguage::get_ActiveWord>("ActiveWord", 208),
    propGet<&ILanguage::get_Morphology>("Morphology", 207),
    propGet<&ILanguage::get_NLSlangid>("NLSlangid", 209),
    propGet<&ILanguage::get_NLSsortid>("NLSsortid", 210),
    propGet<&ILanguage::get_issorted>("issorted", 211),
    propGet<&ILanguage::get_NLSsublangid>("NLSsublangid", 212),
    propGet<&ILanguage::get_flagimage>("flagimage", 213),
    propGet<&ILanguage::get_References>("References", 214),
    propGet<&ILanguage::get_HTML>("HTML", 215),
#ifdef LEXMON_QPM
    propGet<&ILanguage::get_Summary>("Summary", 216),
#else
    propGet<&ILanguage::get_date>("date", 216),
    propGet<&ILanguage::get_Summary>("summary", 217),
    propGet<&ILanguage::get_isRTL>("isRTL", 218),
#endif
};

const ole::MemberInfo kPartsOfSpeechMembers[] = {
    propGet<&IPartsOfSpeech::get_Count>("Count", 1),
    propGet<&IPartsOfSpeech::get_Item>("Item", 0, "Index"),
    propGet<&IPartsOfSpeech::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kPartOfSpeechMembers[] = {
    propGet<&IPartOfSpeech::get_Name>("Name", 201),
    propGet<&IPartOfSpeech::get_id>("id", 202),
    propGet<&IPartOfSpeech::get_Words>("Words", 203),
};

const ole::MemberInfo kCountriesMembers[] = {
    propGet<&ICountries::get_Count>("Count", 1),
    propGet<&ICountries::get_Item>("Item", 0, "Index"),
    propGet<&ICountries::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kCountryMembers[] = {
    propGet<&ICountry::get_Name>("Name", 201),
};

const ole::MemberInfo kWordsMembers[] = {
    propGet<&IWords::get_Count>("Count", 1),
    propGet<&IWords::get_Item>("Item", 0, "Index"),
    propGet<&IWords::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kWordMembers[] = {
    propGet<&IWord::get_Name>("Name", 201),
    propGet<&IWord::get_ty>("ty", 202),
    propGet<&IWord::get_NameW>("NameW", 203),
    propGet<&IWord::get_IsCommon>("IsCommon", 204),
};

const ole::MemberInfo kActiveWordMembers[] = {
    propPut<&IActiveWord::put_partofspeechid>("partofspeechid", 202),
    propGet<&IActiveWord::get_typeid>("typeid", 203),
    propGet<&IActiveWord::get_extrainfo>("extrainfo", 204),
    propGet<&IActiveWord::get_Name>("Name", 205),
    propPut<&IActiveWord::put_Name>("Name", 205),
    propGet<&IActiveWord::get_VerbExists>("VerbExists", 201),
    propGet<&IActiveWord::get_TensesRaw>("TensesRaw", 206),
    propGet<&IActiveWord::get_TenseNames>("TenseNames", 207),
    propGet<&IActiveWord::get_SameType>("SameType", 208),
    propGet<&IActiveWord::get_RelatedWord>("RelatedWord", 209),
    propGet<&IActiveWord::get_NameW>("NameW", 210),
};

const ole::MemberInfo kMorphologyMembers[] = {
    propPut<&IMorphology::put_PartOfSpeech>("PartOfSpeech", 202),
    propGet<&IMorphology::get_Inflection>("Inflection", 201),
    propPut<&IMorphology::put_Inflection>("Inflection", 201),
    propGet<&IMorphology::get_Guesses>("Guesses", 205),
    propGet<&IMorphology::get_NextWord>("NextWord", 203),
    propGet<&IMorphology::get_IsImplemented>("IsImplemented", 204),
};

const ole::MemberInfo kGuessesMembers[] = {
    propGet<&IGuesses::get_Item>("Item", 0, "Index"),
    propGet<&IGuesses::get_Count>("Count", 1),
    propGet<&IGuesses::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kGuessMembers[] = {
    propGet<&IGuess::get_Name>("Name", 201),
    propGet<&IGuess::get_percentage>("percentage", 202),
    propGet<&IGuess::get_info>("info", 203),
    propGet<&IGuess::get_PartOfSpeech>("PartOfSpeech", 204),
};

const ole::MemberInfo kInflectionsMembers[] = {
    propGet<&IInflections::get_Item>("Item", 0, "Index"),
    propGet<&IInflections::get_Count>("Count", 1),
    propGet<&IInflections::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kInflectionMembers[] = {
    propGet<&IInflection::get_Inflections>("Inflections", 201),
    propGet<&IInflection::get_indent>("indent", 203),
    propGet<&IInflection::get_Name>("Name", 204),
    propGet<&IInflection::get_Tenses>("Tenses", 205),
};

const ole::MemberInfo kBooksMembers[] = {
    propGet<&IBooks::get_Item>("Item", 0, "Index"),
    propGet<&IBooks::get_Count>("Count", 1),
    propGet<&IBooks::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kBookMembers[] = {
    propGet<&IBook::get_Author>("Author", 201),
    propGet<&IBook::get_Name>("Name", 202),
    propGet<&IBook::get_Publisher>("Publisher", 203),
    propGet<&IBook::get_Edition>("Edition", 204),
    propGet<&IBook::get_Printplace>("Printplace", 205),
    propGet<&IBook::get_PrintYear>("PrintYear", 206),
    propGet<&IBook::get_Booklanguage>("Booklanguage", 207),
    propGet<&IBook::get_Serie>("Serie", 208),
    propGet<&IBook::get_ISBN>("ISBN", 209),
};

const ole::MemberInfo kTensesMembers[] = {
    propGet<&ITenses::get_Item>("Item", 0, "Index"),
    propGet<&ITenses::get_Count>("Count", 1),
    propGet<&ITenses::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kTenseMembers[] = {
    propGet<&ITense::get_Count>("Count", 204),
    propGet<&ITense::get_Col>("Col", 209, "Index", "column"),
    propGet<&ITense::get_ColHTML>("ColHTML", 210, "Index", "column"),
    propGet<&ITense::get_ColCount>("ColCount", 205),
    propGet<&ITense::get_HTML>("HTML", 201),
};

const ole::MemberInfo kSameTypesMembers[] = {
    propGet<&ISameTypes::get_Count>("Count", 1),
    propGet<&ISameTypes::get_Item>("Item", 0, "Index"),
    propGet<&ISameTypes::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kSameTypeMembers[] = {
    propGet<&ISameType::get_Name>("Name", 201),
    propGet<&ISameType::get_NameW>("NameW", 202),
};

const ole::MemberInfo kRelatedWordsMembers[] = {
    propGet<&IRelatedWords::get_Count>("Count", 1),
    propGet<&IRelatedWords::get_Item>("Item", 0, "Index"),
    propGet<&IRelatedWords::get__NewEnum>("_NewEnum", -4),
};

const ole::MemberInfo kRelatedWordMembers[] = {
    propGet<&IRelatedWord::get_WordType>("WordType", 201),
    propGet<&IRelatedWord::get_TargetLanguage>("TargetLanguage", 202),
    propGet<&IRelatedWord::get_Name>("Name", 203),
    propGet<&IRelatedWord::get_NameW>("NameW", 204),
    propGet<&IRelatedWord::get_Meaning>("Meaning", 206),
    propGet<&IRelatedWord::get_MeaningW>("MeaningW", 207),
};

}  // namespace

const ole::InterfaceInfo& ILanguages::typeInfo() {
    static const ole::InterfaceInfo info{"ILanguages", IID_ILanguages,
                                         "Dispatch interface for Languages Collection Object",
                                         kLanguagesMembers, "Languages Collection Object"};
    return info;
}

const ole::InterfaceInfo& ILanguage::typeInfo() {
    static const ole::InterfaceInfo info{"ILanguage", IID_ILanguage,
                                         "Dispatch interface for Language Object", kLanguageMembers,
                                         "Language Object"};
    return info;
}

const ole::InterfaceInfo& IPartsOfSpeech::typeInfo() {
    static const ole::InterfaceInfo info{"IPartsOfSpeech", IID_IPartsOfSpeech, nullptr,
                                         kPartsOfSpeechMembers};
    return info;
}

const ole::InterfaceInfo& IPartOfSpeech::typeInfo() {
    static const ole::InterfaceInfo info{"IPartOfSpeech", IID_IPartOfSpeech, nullptr,
                                         kPartOfSpeechMembers};
    return info;
}

const ole::InterfaceInfo& ICountries::typeInfo() {
    static const ole::InterfaceInfo info{"ICountries", IID_ICountries, nullptr, kCountriesMembers};
    return info;
}

const ole::InterfaceInfo& ICountry::typeInfo() {
    static const ole::InterfaceInfo info{"ICountry", IID_ICountry, nullptr, kCountryMembers};
    return info;
}

const ole::InterfaceInfo& IWords::typeInfo() {
    static const ole::InterfaceInfo info{"IWords", IID_IWords, nullptr, kWordsMembers};
    return info;
}

const ole::InterfaceInfo& IWord::typeInfo() {
    static const ole::InterfaceInfo info{"IWord", IID_IWord, nullptr, kWordMembers};
    return info;
}

const ole::InterfaceInfo& IActiveWord::typeInfo() {
    static const ole::InterfaceInfo info{"IActiveWord", IID_IActiveWord, nullptr,
                                         kActiveWordMembers};
    return info;
}

const ole::InterfaceInfo& IMorphology::typeInfo() {
    static const ole::InterfaceInfo info{"IMorphology", IID_IMorphology, nullptr,
                                         kMorphologyMembers};
    return info;
}

const ole::InterfaceInfo& IGuesses::typeInfo() {
    static const ole::InterfaceInfo info{"IGuesses", IID_IGuesses, nullptr, kGuessesMembers};
    return info;
}

const ole::InterfaceInfo& IGuess::typeInfo() {
    static const ole::InterfaceInfo info{"IGuess", IID_IGuess, nullptr, kGuessMembers};
    return info;
}

const ole::InterfaceInfo& IInflections::typeInfo() {
    static const ole::InterfaceInfo info{"IInflections", IID_IInflections, nullptr,
                                         kInflectionsMembers};
    return info;
}

const ole::InterfaceInfo& IInflection::typeInfo() {
    static const ole::InterfaceInfo info{"IInflection", IID_IInflection, nullptr,
                                         kInflectionMembers};
    return info;
}

const ole::InterfaceInfo& IBooks::typeInfo() {
    static const ole::InterfaceInfo info{"IBooks", IID_IBooks, nullptr, kBooksMembers};
    return info;
}

const ole::InterfaceInfo& IBook::typeInfo() {
    static const ole::InterfaceInfo info{"IBook", IID_IBook, nullptr, kBookMembers};
    return info;
}

const ole::InterfaceInfo& ITenses::typeInfo() {
    static const ole::InterfaceInfo info{"ITenses", IID_ITenses, nullptr, kTensesMembers};
    return info;
}

const ole::InterfaceInfo& ITense::typeInfo() {
    static const ole::InterfaceInfo info{"ITense", IID_ITense, nullptr, kTenseMembers};
    return info;
}

const ole::InterfaceInfo& ISameTypes::typeInfo() {
    static const ole::InterfaceInfo info{"ISameTypes", IID_ISameTypes, nullptr, kSameTypesMembers};
    return info;
}

const ole::InterfaceInfo& ISameType::typeInfo() {
    static const ole::InterfaceInfo info{"ISameType", IID_ISameType, nullptr, kSameTypeMembers};
    return info;
}

const ole::InterfaceInfo& IRelatedWords::typeInfo() {
    static const ole::InterfaceInfo info{"IRelatedWords", IID_IRelatedWords, nullptr,
                                         kRelatedWordsMembers};
    return info;
}

const ole::InterfaceInfo& IRelatedWord::typeInfo() {
    static const ole::InterfaceInfo info{"IRelatedWord", IID_IRelatedWord, nullptr,
                                         kRelatedWordMembers};
    return info;
}

std::span<const ole::InterfaceInfo* const> allInterfaces() {
    static const ole::InterfaceInfo* const all[] = {
        &ILanguages::typeInfo(),    &ILanguage::typeInfo(),   &IPartsOfSpeech::typeInfo(),
        &IPartOfSpeech::typeInfo(), &ICountries::typeInfo(),  &ICountry::typeInfo(),
        &IWords::typeInfo(),        &IWord::typeInfo(),       &IActiveWord::typeInfo(),
        &IMorphology::typeInfo(),   &IGuesses::typeInfo(),    &IGuess::typeInfo(),
        &IInflections::typeInfo(),  &IInflection::typeInfo(), &IBooks::typeInfo(),
        &IBook::typeInfo(),         &ITenses::typeInfo(),     &ITense::typeInfo(),
        &ISameTypes::typeInfo(),    &ISameType::typeInfo(),   &IRelatedWords::typeInfo(),
        &IRelatedWord::typeInfo(),
    };
    return all;
}

#ifdef LEXMON_QPM
const CLSID CLSID_Languages = {
    0x3BDA91F1, 0x020E, 0x48B8, {0xBD, 0xB4, 0xE6, 0xE3, 0xD7, 0x71, 0xCD, 0x26}};
#else
const CLSID CLSID_Languages = {
    0x3BECF0AC, 0xBC78, 0x4ACE, {0x80, 0xF3, 0xA9, 0x6E, 0xE2, 0x9D, 0x3A, 0xC9}};
#endif

const ole::ServerIdentity& serverIdentity() {
#ifdef LEXMON_QPM
    static const ole::ServerIdentity id{
        "Lexmon5qpm",
        {0x47EA14B9, 0x8446, 0x4B6C, {0x8D, 0x6B, 0x9F, 0x51, 0x05, 0x63, 0x6E, 0xCB}},
        1,
        0,
        "Lexmon Conjugator-Deconjugator Library",
        CLSID_Languages,
        "Lexmon5qpm.Languages",
        "Languages Collection Object",
        allInterfaces()};
#else
    static const ole::ServerIdentity id{
        "Lexmon5xml",
        {0xB4929EAA, 0x661D, 0x4FA5, {0x96, 0x76, 0x66, 0xFC, 0x25, 0x7D, 0xF2, 0x17}},
        1,
        0,
        "Lexmon Conjugator-Deconjugator Library",
        CLSID_Languages,
        "Lexmon5xml.Languages",
        "Languages Collection Object",
        allInterfaces()};
#endif
    return id;
}

}  // namespace parlan::lexmon
