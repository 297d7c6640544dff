/*
 * Parses the text of one class description, a subset of MOF, into a ClassDescription. The text is
 * first split completely into tokens, then read from front to back with one function per construct
 * and a look at the coming token to choose the way. Qualifiers come before the thing they qualify,
 * so they are collected raw and interpreted once it is known whether they belong to a class,
 * property, method or parameter. Each step returns false on failure, the first message is kept,
 * and the callers pass the false straight up. Checks that need other classes are left to
 * ClassTree.
 */
#include "DescriptionReader.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace zarn_classgen {

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both must end together: "Key" against "Keys" leaves the loop with an 's' remaining and is no
  // match.
  return i == a.size() && !b[i];
}

// Names the generated C++ cannot give a class, member or parameter: the
// language's keywords and what every instance struct holds already.
bool isReservedInCpp(const std::string& name) {
  static const char* const kReserved[] = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
      "catch", "char", "char16_t", "char32_t", "class", "compl", "const", "constexpr", "const_cast",
      "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
      "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
      "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
      "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "return", "short",
      "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
      "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
      "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
      // Members of every generated struct (Instance, CIMPLE_INSTANCE_OPS).
      "meta_class", "static_meta_class", "create", "clone", "destroy"};
  // The match is exact, as C++ names are case-sensitive: default is refused, Default is accepted.
  for (const char* r : kReserved)
    if (name == r) return true;
  return false;
}

bool isIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Token {
  enum class Kind { kIdentifier, kString, kNumber, kPunctuation, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;  // a string's value without quotes and escapes
  int line = 0;
};

// A qualifier as written: Name, Name(value) or Name {value, ...}.
struct Qualifier {
  std::string name;
  int line = 0;
  bool hasValue = false;       // Name(value)
  bool hasList = false;        // Name {values}
  std::vector<Token> values;   // strings, numbers or identifiers (true, false)
};

// Reads one description and is then used up, since tokens and position are not reset. It keeps
// references to the text and the file name, so both must outlive it.
class Reader {
 public:
  Reader(const std::string& text, const std::string& file, std::string* error)
      : text_(text), file_(file), error_(error) {}

  bool read(ClassDescription* out) {
    out->file = file_;
    if (!tokenize(&out->comment)) return false;
    std::vector<Qualifier> qualifiers;
    if (!readQualifiers(&qualifiers)) return false;
    if (!expectKeyword("class")) return false;
    out->line = peek().line;
    if (!expectName("a class name", &out->name)) return false;
    if (isPunctuation(":")) {
      next();
      // No check against reserved names here: ClassTree accepts a base only if it is itself a
      // described class with this spelling.
      if (!expectIdentifier("a base class name", &out->base)) return false;
    }
    for (const Qualifier& q : qualifiers) {
      // A flag still null after the comparisons means an unknown qualifier. The value is set
      // through flagValue(), so Abstract(false) is valid and leaves the class concrete.
      bool* flag = nullptr;
      if (equalsIgnoringCase(q.name, "Abstract")) flag = &out->abstract;
      if (equalsIgnoringCase(q.name, "Indication")) flag = &out->indication;
      if (!flag) {
        return fail(q.line, "unknown class qualifier " + q.name + " (a class takes Abstract and Indication)");
      }
      if (!flagValue(q, flag)) return false;
    }
    if (!expectPunctuation("{")) return false;
    std::set<std::string> names;
    while (!isPunctuation("}")) {
      // Without this check readFeature() would report a missing type instead of the missing brace.
      if (peek().kind == Token::Kind::kEnd) return fail(peek().line, "the class has no closing '}'");
      Feature f;
      if (!readFeature(&f)) return false;
      // Names are compared in lower case because CIM names ignore case: Size and size in one class
      // clash.
      if (!names.insert(lower(f.name)).second)
        return fail(f.line, "the class declares " + f.name + " twice");
      out->features.push_back(f);
    }
    next();
    if (!expectPunctuation(";")) return false;
    // The end token is the sole thing allowed here; comments after the class are already gone, as
    // tokenize() drops them.
    if (peek().kind != Token::Kind::kEnd)
      return fail(peek().line, "a description holds one class; found more after its '};'");
    return true;
  }

 private:
  // --- tokens --------------------------------------------------------------

  // Splits the text into tokens; the // lines before the first token are the
  // class's comment.
  bool tokenize(std::vector<std::string>* comment) {
    int line = 1;
    size_t i = 0;
    while (i < text_.size()) {
      char c = text_[i];
      if (c == '\n') {
        ++line;
        ++i;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '/') {
        // The search stops at the newline without taking it, so the newline branch still counts
        // the line.
        size_t end = text_.find('\n', i);
        if (end == std::string::npos) end = text_.size();
        // A bare // line adds an empty entry, while blank lines between the comment lines add
        // nothing. One leading space is removed, so deeper indentation survives.
        if (tokens_.empty()) {
          std::string body = text_.substr(i + 2, end - i - 2);
          if (!body.empty() && body[0] == ' ') body.erase(0, 1);
          comment->push_back(body);
        }
        i = end;
      } else if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '*') {
        size_t end = text_.find("*/", i + 2);
        if (end == std::string::npos) return fail(line, "a comment /* has no closing */");
        // Counts the newlines inside the comment; otherwise the lines in later messages would be
        // too small. These comments never become part of the class's comment.
        for (size_t j = i; j < end; ++j) line += text_[j] == '\n';
        i = end + 2;
      } else if (c == '"') {
        // Takes the line where the literal opens. When literals are joined, the token keeps the
        // line of the first.
        Token t{Token::Kind::kString, "", line};
        if (!readString(&i, &line, &t.text)) return false;
        // Adjacent literals are one string, so long texts can be split.
        if (!tokens_.empty() && tokens_.back().kind == Token::Kind::kString && lastWasString_)
          tokens_.back().text += t.text;
        else
          tokens_.push_back(t);
        // Set here and cleared by push(). Spaces, newlines and comments leave it set, so "a" and
        // "b" on two lines become "ab", while a comma between them goes through push() and keeps
        // them apart.
        lastWasString_ = true;
        continue;
      } else if (isIdentifierStart(c)) {
        size_t start = i;
        while (i < text_.size() && (isIdentifierStart(text_[i]) || isDigit(text_[i]))) ++i;
        push(Token::Kind::kIdentifier, text_.substr(start, i - start), line);
      } else if (isDigit(c) || ((c == '-' || c == '+') && i + 1 < text_.size() && isDigit(text_[i + 1]))) {
        // The i++ steps over the sign or first digit. Letters and dots are taken as well, so 1.5
        // or 12ab stays one token that integerInRange() refuses whole, rather than splitting into
        // a valid number and a rest.
        size_t start = i++;
        while (i < text_.size() && (isDigit(text_[i]) || isIdentifierStart(text_[i]) || text_[i] == '.')) ++i;
        push(Token::Kind::kNumber, text_.substr(start, i - start), line);
      } else if (std::string("[](){},;:=").find(c) != std::string::npos) {
        push(Token::Kind::kPunctuation, std::string(1, c), line);
        ++i;
      } else {
        // Also reached by a lone '/' and by a sign with no digit after it.
        return fail(line, std::string("unexpected character '") + c + "'");
      }
    }
    // The closing token lets peek() work without a bounds check: the list is never empty after a
    // successful split, and next() does not move past it.
    push(Token::Kind::kEnd, "", line);
    return true;
  }

  void push(Token::Kind kind, const std::string& text, int line) {
    tokens_.push_back(Token{kind, text, line});
    lastWasString_ = false;
  }

  // A string literal from its opening quote; MOF escapes \" and \\ only.
  bool readString(size_t* at, int* line, std::string* value) {
    // Starts after the opening quote. On success the caller's index is moved behind the closing
    // quote; on failure it stays where it was, which does no harm because reading ends there.
    size_t i = *at + 1;
    for (;;) {
      // A literal cannot span lines, which is why the line number needs no update here. Long texts
      // are split into adjacent literals instead.
      if (i >= text_.size() || text_[i] == '\n') return fail(*line, "a string has no closing quote");
      char c = text_[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 < text_.size() && (text_[i + 1] == '"' || text_[i + 1] == '\\')) {
          *value += text_[i + 1];
          // Steps over backslash and escaped character together, so an escaped quote is not seen
          // as the closing one.
          i += 2;
          continue;
        }
        return fail(*line, "a string holds an escape other than \\\" or \\\\");
      }
      *value += c;
      ++i;
    }
    *at = i + 1;
    return true;
  }

  const Token& peek() const { return tokens_[pos_]; }
  // Returns the current token and then advances, except on the end token, where it stays. The
  // reference remains valid because the token list no longer changes once reading has begun.
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool isPunctuation(const char* p) const {
    return peek().kind == Token::Kind::kPunctuation && peek().text == p;
  }
  bool isKeyword(const char* word) const {
    return peek().kind == Token::Kind::kIdentifier && equalsIgnoringCase(peek().text, word);
  }

  // Says what was found, for "expected ..., found ..." messages. A string is not quoted back,
  // since its text may be long.
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::kEnd: return "the end of the file";
      case Token::Kind::kString: return "a string";
      default: return "'" + t.text + "'";
    }
  }

  bool expectPunctuation(const char* p) {
    if (!isPunctuation(p)) return fail(peek().line, std::string("expected '") + p + "', found " + describe(peek()));
    next();
    return true;
  }
  bool expectKeyword(const char* word) {
    if (!isKeyword(word)) return fail(peek().line, std::string("expected ") + word + ", found " + describe(peek()));
    next();
    return true;
  }
  bool expectIdentifier(const char* what, std::string* name) {
    if (peek().kind != Token::Kind::kIdentifier)
      return fail(peek().line, std::string("expected ") + what + ", found " + describe(peek()));
    *name = next().text;
    return true;
  }
  // A class, property, method or parameter name, which becomes a C++ name.
  bool expectName(const char* what, std::string* name) {
    // Remembered before the name is consumed; afterwards peek() is the next token, which may stand
    // on a later line.
    int line = peek().line;
    if (!expectIdentifier(what, name)) return false;
    if (isReservedInCpp(*name)) return fail(line, *name + " cannot be a name here: the generated C++ reserves it");
    return true;
  }

  // --- qualifiers -----------------------------------------------------------

  bool readQualifiers(std::vector<Qualifier>* out) {
    // Qualifiers are optional, so a missing '[' is success with an empty list. An empty "[]"
    // fails, because a name must follow the bracket.
    if (!isPunctuation("[")) return true;
    next();
    std::set<std::string> seen;
    for (;;) {
      Qualifier q;
      q.line = peek().line;
      if (!expectIdentifier("a qualifier", &q.name)) return false;
      // Each qualifier may appear once, ignoring case: Key and KEY in one list clash.
      if (!seen.insert(lower(q.name)).second) return fail(q.line, "qualifier " + q.name + " is given twice");
      if (isPunctuation("(")) {
        next();
        // Exactly one value is read between the parentheses, so code that finds hasValue set may
        // use values[0] without a size check.
        q.hasValue = true;
        if (!readValue(&q.values)) return false;
        if (!expectPunctuation(")")) return false;
      } else if (isPunctuation("{")) {
        next();
        q.hasList = true;
        // Reads a value before looking for a comma, so an empty list {} is refused.
        for (;;) {
          if (!readValue(&q.values)) return false;
          if (!isPunctuation(",")) break;
          next();
        }
        if (!expectPunctuation("}")) return false;
      }
      out->push_back(q);
      // Leaves the ']' in place; the next() after the loop consumes it.
      if (isPunctuation("]")) break;
      if (!expectPunctuation(",")) return false;
    }
    next();
    return true;
  }

  // Takes any string, number or identifier. Which kind is right depends on the qualifier, so
  // flagValue(), overrideValue() and stringList() decide that later.
  bool readValue(std::vector<Token>* values) {
    const Token& t = peek();
    if (t.kind != Token::Kind::kString && t.kind != Token::Kind::kNumber && t.kind != Token::Kind::kIdentifier)
      return fail(t.line, "expected a value, found " + describe(t));
    values->push_back(next());
    return true;
  }

  // Key, Read, In, ...: true unless given as Name(false).
  bool flagValue(const Qualifier& q, bool* flag) {
    *flag = true;
    // The flag is already true at this point, which is the meaning of a bare Key or Read; only an
    // explicit false takes it back.
    if (q.hasList) return fail(q.line, "qualifier " + q.name + " takes no list");
    if (!q.hasValue) return true;
    const Token& v = q.values[0];
    if (v.kind == Token::Kind::kIdentifier && equalsIgnoringCase(v.text, "true")) return true;
    if (v.kind == Token::Kind::kIdentifier && equalsIgnoringCase(v.text, "false")) {
      *flag = false;
      return true;
    }
    return fail(q.line, "qualifier " + q.name + " takes true or false");
  }

  // Needs the feature's name, so it can run only after the whole head is read. It compares the
  // spelling exactly; whether a base class has such a feature is checked by ClassTree.
  bool overrideValue(const Qualifier& q, const std::string& feature) {
    if (!q.hasValue || q.values[0].kind != Token::Kind::kString)
      return fail(q.line, "Override takes the overridden feature's name: Override(\"" + feature + "\")");
    if (q.values[0].text != feature)
      return fail(q.line, "Override(\"" + q.values[0].text + "\") on " + feature +
                              ": an override keeps the name of what it overrides");
    return true;
  }

  bool stringList(const Qualifier& q, std::vector<std::string>* out) {
    // The braces are required even for one entry: ValueMap {"0"} is a list, ValueMap("0") is not.
    if (!q.hasList) return fail(q.line, "qualifier " + q.name + " takes a list of strings {\"...\", ...}");
    for (const Token& v : q.values) {
      if (v.kind != Token::Kind::kString) return fail(q.line, "qualifier " + q.name + " takes strings only");
      out->push_back(v.text);
    }
    return true;
  }

  // --- features -------------------------------------------------------------

  // The qualifiers and the type name that begin a feature or a parameter.
  bool readHead(const char* what, std::vector<Qualifier>* qualifiers, int* line, std::string* typeName) {
    // Only collects the qualifiers. The line taken after them is that of the type name, so
    // messages point at the declaration itself and not at its opening bracket.
    if (!readQualifiers(qualifiers)) return false;
    *line = peek().line;
    return expectIdentifier(what, typeName);
  }

  bool readFeature(Feature* f) {
    std::vector<Qualifier> qualifiers;
    std::string typeName;
    if (!readHead("a type", &qualifiers, &f->line, &typeName)) return false;
    // Checked before the type lookup: in "Some_Class REF Other" the first word is a class name and
    // would otherwise be reported as an unknown type.
    if (isKeyword("REF")) return fail(f->line, "reference properties are not supported; only parameters may be references");
    if (!valueTypeFromMof(typeName, &f->type)) return fail(f->line, "unknown type " + typeName);
    if (!expectName("a property or method name", &f->name)) return false;
    // Property and method look alike up to here. The parenthesis is left in place for readMethod()
    // to consume.
    if (isPunctuation("(")) {
      f->kind = Feature::Kind::kMethod;
      return readMethod(qualifiers, f);
    }
    return readProperty(qualifiers, f);
  }

  bool readProperty(const std::vector<Qualifier>& qualifiers, Feature* f) {
    for (const Qualifier& q : qualifiers) {
      bool* flag = nullptr;
      if (equalsIgnoringCase(q.name, "Key")) flag = &f->key;
      if (equalsIgnoringCase(q.name, "Read")) flag = &f->read;
      if (equalsIgnoringCase(q.name, "Write")) flag = &f->write;
      if (equalsIgnoringCase(q.name, "Required")) flag = &f->required;
      if (equalsIgnoringCase(q.name, "EmbeddedObject")) flag = &f->embeddedObject;
      // The flag qualifiers share one path; Override carries a name instead of true or false and
      // is handled apart.
      if (flag) {
        if (!flagValue(q, flag)) return false;
      } else if (equalsIgnoringCase(q.name, "Override")) {
        if (!overrideValue(q, f->name)) return false;
        f->overrides = true;
      } else {
        return fail(q.line, "unknown property qualifier " + q.name +
                                " (a property takes Key, Read, Write, Required, EmbeddedObject and Override)");
      }
    }
    // "Name[]"; a '[' that opens no "[]" is a new feature's qualifiers after
    // a missing ';', which the check below reports.
    if (isPunctuation("[") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Token::Kind::kPunctuation &&
        tokens_[pos_ + 1].text == "]") {
      // Consumes '[' and ']', both already seen by the condition.
      next();
      next();
      f->array = true;
    }
    if (isPunctuation("=")) {
      // Keeps the line of the '=' for messages about the default.
      int line = next().line;
      if (!readDefault(line, f)) return false;
    }
    return expectPunctuation(";");
  }

  bool readDefault(int line, Feature* f) {
    if (f->array) return fail(line, "defaults of array properties are not supported");
    const Token& v = peek();
    const std::string where = " as the default of " + f->name + " (" + mofName(f->type) + ")";
    switch (f->type) {
      case ValueType::kBoolean:
        if (v.kind != Token::Kind::kIdentifier ||
            !(equalsIgnoringCase(v.text, "true") || equalsIgnoringCase(v.text, "false")))
          return fail(line, "expected true or false" + where);
        // Stored in lower case however it was written, so TRUE becomes "true", the form
        // Feature::defaultValue promises.
        f->defaultValue = equalsIgnoringCase(v.text, "true") ? "true" : "false";
        break;
      case ValueType::kString:
        if (v.kind != Token::Kind::kString) return fail(line, "expected a string" + where);
        f->defaultValue = v.text;
        break;
      case ValueType::kDatetime:
        if (v.kind != Token::Kind::kString || !isDatetime(v.text))
          return fail(line, "expected a 25-character CIM datetime string" + where);
        f->defaultValue = v.text;
        break;
      case ValueType::kReal32:
      case ValueType::kReal64:
      case ValueType::kChar16:
        return fail(line, std::string("defaults of type ") + mofName(f->type) + " are not supported");
      default:
        if (v.kind != Token::Kind::kNumber || !integerInRange(v.text, f->type))
          return fail(line, "expected a decimal number in the range of " + std::string(mofName(f->type)) + where);
        // Drops a plus sign but keeps a minus: +5 is stored as 5, -5 as -5.
        f->defaultValue = v.text[0] == '+' ? v.text.substr(1) : v.text;
        break;
    }
    next();
    f->hasDefault = true;
    return true;
  }

  bool readMethod(const std::vector<Qualifier>& qualifiers, Feature* f) {
    std::vector<std::string> valueMap, values;
    bool hasValueMap = false, hasValues = false;
    // Messages about return values point to ValueMap when there is one, otherwise to the method.
    int valuesLine = f->line;
    for (const Qualifier& q : qualifiers) {
      if (equalsIgnoringCase(q.name, "Static")) {
        if (!flagValue(q, &f->isStatic)) return false;
      } else if (equalsIgnoringCase(q.name, "Override")) {
        if (!overrideValue(q, f->name)) return false;
        f->overrides = true;
      } else if (equalsIgnoringCase(q.name, "ValueMap")) {
        if (!stringList(q, &valueMap)) return false;
        hasValueMap = true;
        valuesLine = q.line;
      } else if (equalsIgnoringCase(q.name, "Values")) {
        if (!stringList(q, &values)) return false;
        hasValues = true;
      } else {
        return fail(q.line, "unknown method qualifier " + q.name +
                                " (a method takes Static, Override, ValueMap and Values)");
      }
    }
    // Equal lengths are what make values[i] valid in the loop below, which runs over valueMap.
    // With neither qualifier both lists are empty and the loop does nothing.
    if (hasValueMap != hasValues || valueMap.size() != values.size())
      return fail(valuesLine, "method " + f->name + ": ValueMap and Values must list as many entries (" +
                                  std::to_string(valueMap.size()) + " and " + std::to_string(values.size()) + ")");
    std::set<std::uint32_t> seen;
    for (size_t i = 0; i < valueMap.size(); ++i) {
      ReturnValue rv;
      if (!parseUint32(valueMap[i], &rv.value))
        return fail(valuesLine, "method " + f->name + ": ValueMap entry \"" + valueMap[i] +
                                    "\" is not a decimal uint32 (ranges and \"..\" are not supported)");
      // Compares the numbers and not their texts, so "1" and "01" count as the same entry.
      if (!seen.insert(rv.value).second)
        return fail(valuesLine, "method " + f->name + ": ValueMap lists " + valueMap[i] + " twice");
      rv.meaning = values[i];
      f->returnValues.push_back(rv);
    }
    next();  // (
    std::set<std::string> names;
    // The test at the top lets a method have no parameters. At the end of the file readParameter()
    // fails, so the loop cannot run on.
    while (!isPunctuation(")")) {
      Parameter p;
      if (!readParameter(&p)) return false;
      // writeMethod() in MofWriter leaves out the record's feature called return_value, so a
      // parameter of that name would vanish from the written MOF.
      if (equalsIgnoringCase(p.name, "return_value"))
        return fail(p.line, "return_value is the name of the method's result, not of a parameter");
      if (!names.insert(lower(p.name)).second)
        return fail(p.line, "method " + f->name + " has two parameters named " + p.name);
      f->parameters.push_back(p);
      if (isPunctuation(")")) break;
      if (!expectPunctuation(",")) return false;
    }
    next();
    return expectPunctuation(";");
  }

  bool readParameter(Parameter* p) {
    std::vector<Qualifier> qualifiers;
    std::string typeName;
    if (!readHead("a parameter type", &qualifiers, &p->line, &typeName)) return false;
    // For a reference the word already read as the type is the class name. The value type keeps
    // its default, and ClassTree checks that the class is described.
    if (isKeyword("REF")) {
      next();
      p->reference = true;
      p->referenceClass = typeName;
    } else if (!valueTypeFromMof(typeName, &p->type)) {
      return fail(p->line, "unknown type " + typeName);
    }
    if (!expectName("a parameter name", &p->name)) return false;
    if (isPunctuation("[")) {
      if (p->reference) return fail(p->line, "arrays of references are not supported");
      next();
      if (!expectPunctuation("]")) return false;
      p->array = true;
    }
    if (isPunctuation("=")) return fail(p->line, "parameters take no defaults");
    for (const Qualifier& q : qualifiers) {
      bool* flag = nullptr;
      if (equalsIgnoringCase(q.name, "In")) flag = &p->in;
      if (equalsIgnoringCase(q.name, "Out")) flag = &p->out;
      if (equalsIgnoringCase(q.name, "Required")) flag = &p->required;
      if (!flag)
        return fail(q.line, "unknown parameter qualifier " + q.name + " (a parameter takes In, Out and Required)");
      if (!flagValue(q, flag)) return false;
    }
    // Happens for In(false) without Out. A plain Out leaves In at its default of true, so such a
    // parameter goes both ways; out-only takes In(false), Out.
    if (!p->in && !p->out) return fail(p->line, "parameter " + p->name + " is neither In nor Out");
    return true;
  }

  // --- values ---------------------------------------------------------------

  static bool parseUint32(const std::string& text, std::uint32_t* value) {
    // Ten characters hold the largest value, 4294967295. The limit also keeps strtoull from
    // overflowing, as 9999999999 fits 64 bits, so errno need not be looked at; 4294967296 passes
    // here and fails the comparison below.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
      if (!isDigit(c)) return false;
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > std::numeric_limits<std::uint32_t>::max()) return false;
    *value = static_cast<std::uint32_t>(v);
    return true;
  }

  static bool integerInRange(const std::string& text, ValueType type) {
    // Expects a text that is not empty, which holds for number tokens: they have at least one
    // digit.
    size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // The limit of 21 is a sign and the 20 digits of 18446744073709551615, the largest uint64.
    if (digits == text.size() || text.size() > 21) return false;
    for (size_t i = digits; i < text.size(); ++i)
      if (!isDigit(text[i])) return false;
    bool negative = text[0] == '-';
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an older error
    // would look like a failure of this number.
    errno = 0;
    if (negative) {
      long long v = std::strtoll(text.c_str(), nullptr, 10);
      if (errno) return false;
      switch (type) {
        case ValueType::kSint8: return v >= -128;
        case ValueType::kSint16: return v >= -32768;
        case ValueType::kSint32: return v >= std::numeric_limits<std::int32_t>::min();
        // The errno check has already refused anything below the 64-bit minimum.
        case ValueType::kSint64: return true;
        // The unsigned types end up here and accept no negative number but -0.
        default: return v == 0;
      }
    }
    // Skips a plus sign, the one sign that can be left at this point.
    unsigned long long v = std::strtoull(text.c_str() + digits, nullptr, 10);
    if (errno) return false;
    switch (type) {
      case ValueType::kUint8: return v <= 0xff;
      // The positive limit is one less than the negative one: 128 is refused here, while -128 is
      // accepted in the branch above.
      case ValueType::kSint8: return v <= 0x7f;
      case ValueType::kUint16: return v <= 0xffff;
      case ValueType::kSint16: return v <= 0x7fff;
      case ValueType::kUint32: return v <= 0xffffffffu;
      case ValueType::kSint32: return v <= 0x7fffffffu;
      case ValueType::kSint64: return v <= 0x7fffffffffffffffull;
      // Left for uint64, whose upper bound the errno check has enforced.
      default: return true;
    }
  }

  // yyyymmddhhmmss.mmmmmmsutc (a timestamp) or ddddddddhhmmss.mmmmmm:000
  // (an interval).
  static bool isDatetime(const std::string& text) {
    // The fixed length comes first, since it makes the indexes below valid. An example is
    // 00000001000000.000000:000, an interval of one day: 14 digits, a dot, 6 digits, a separator
    // and 3 digits.
    if (text.size() != 25 || text[14] != '.') return false;
    for (size_t i = 0; i < 21; ++i)
      if (i != 14 && !isDigit(text[i])) return false;
    if (text[21] != ':' && text[21] != '+' && text[21] != '-') return false;
    for (size_t i = 22; i < 25; ++i)
      if (!isDigit(text[i])) return false;
    // A colon marks an interval, which has no UTC offset, so its last three digits must be zero.
    return text[21] != ':' || text.compare(22, 3, "000") == 0;
  }

  // Makes the key for the sets that find duplicates; messages still show the name as written.
  static std::string lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }

  bool fail(int line, const std::string& message) {
    // Keeps the first message, so a caller that fails as a consequence cannot cover the cause. It
    // returns false so that callers can write "return fail(...)".
    if (error_->empty()) *error_ = file_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }

  const std::string& text_;
  const std::string& file_;
  std::string* error_;
  std::vector<Token> tokens_;
  bool lastWasString_ = false;
  // Index of the token peek() shows; next() keeps it at or before the end token.
  size_t pos_ = 0;
};

}  // namespace

bool readDescription(const std::string& text, const std::string& file, ClassDescription* out,
                     std::string* error) {
  // Must be empty before reading, because Reader::fail() writes only into an empty error. The
  // output is reset as well, since reading appends to its comment and features; after a failure it
  // holds what was read up to the error.
  error->clear();
  *out = ClassDescription();
  return Reader(text, file, error).read(out);
}

}  // namespace zarn_classgen
