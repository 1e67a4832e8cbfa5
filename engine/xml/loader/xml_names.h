#ifndef PARLAN_ENGINE_XML_LOADER_XML_NAMES_H
#define PARLAN_ENGINE_XML_LOADER_XML_NAMES_H

// Element and attribute names of the XML language-definition format. Names compare exactly
// (case-sensitive), so every reader and writer of the format takes them from here.

#include <string_view>

namespace parlan::xml::names {

// ---- elements -------------------------------------------------------------------------------

// Children of the root (whose own name is free).
inline constexpr std::string_view kFile = "file";
inline constexpr std::string_view kLanguage = "language";

// file
inline constexpr std::string_view kDescription = "description";
inline constexpr std::string_view kCreated = "created";
inline constexpr std::string_view kModified = "modified";
inline constexpr std::string_view kCreator = "creator";
inline constexpr std::string_view kFirstname = "firstname";
inline constexpr std::string_view kLastname = "lastname";
inline constexpr std::string_view kEmail = "email";
inline constexpr std::string_view kWeb = "web";

// language
inline constexpr std::string_view kInfo = "info";
inline constexpr std::string_view kWords = "words";
inline constexpr std::string_view kPreprocess = "preprocess";
inline constexpr std::string_view kIme = "ime";
inline constexpr std::string_view kImenative = "imenative";

// language/info
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kFamily = "family";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kPicture = "picture";
inline constexpr std::string_view kWherespoken = "wherespoken";
inline constexpr std::string_view kExtrainfo = "extrainfo";
inline constexpr std::string_view kSpeakers = "speakers";
inline constexpr std::string_view kBooks = "books";
inline constexpr std::string_view kParser = "parser";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kMajor = "major";
inline constexpr std::string_view kMinor = "minor";
inline constexpr std::string_view kSub = "sub";

// language/words and a part of speech (code shares its name with info/code)
inline constexpr std::string_view kGroups = "groups";
inline constexpr std::string_view kTenses = "tenses";
inline constexpr std::string_view kItems = "items";
inline constexpr std::string_view kRules = "rules";
inline constexpr std::string_view kCheck = "check";

// Name the snippet aid gives to children whose names the loaders do not look at.
inline constexpr std::string_view kItem = "item";

// ---- attributes -----------------------------------------------------------------------------

// info/status
inline constexpr std::string_view kPercentage = "percentage";
// info/picture children (also kDescription)
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kFormat = "format";
// info/books children
inline constexpr std::string_view kAuthor = "author";
inline constexpr std::string_view kPublisher = "publisher";
inline constexpr std::string_view kEdition = "edition";
inline constexpr std::string_view kPrintplace = "printplace";
inline constexpr std::string_view kPrintyear = "printyear";
inline constexpr std::string_view kSerie = "serie";
inline constexpr std::string_view kId = "id";
// parts of speech (also kDescription)
inline constexpr std::string_view kPublished = "published";
inline constexpr std::string_view kHeuristic = "heuristic";
// tenses children (also kId, kType)
inline constexpr std::string_view kForms = "forms";
inline constexpr std::string_view kIndent = "indent";
// items children (also kType, kId)
inline constexpr std::string_view kChecks = "checks";
inline constexpr std::string_view kImetransducer = "imetransducer";
inline constexpr std::string_view kSetvariable = "setvariable";
inline constexpr std::string_view kContext = "context";
inline constexpr std::string_view kTensemask = "tensemask";
// code children (also kType)
inline constexpr std::string_view kCommand = "command";
inline constexpr std::string_view kInherits = "inherits";
inline constexpr std::string_view kTense = "tense";
inline constexpr std::string_view kMask = "mask";
// preprocess, ime and imenative children (also kPublished); ime and imenative themselves
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kProcessor = "processor";
// rules children
inline constexpr std::string_view kResulttype = "resulttype";
inline constexpr std::string_view kReplace = "replace";
inline constexpr std::string_view kPrivate = "private";

// ---- attribute values -----------------------------------------------------------------------

inline constexpr std::u16string_view kFlag = u"flag";
inline constexpr std::u16string_view kYes = u"yes";

}  // namespace parlan::xml::names

#endif
