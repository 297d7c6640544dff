/*
 * Turns MOF text into declarations with a lexer and a recursive-descent parser that looks at one
 * token at a time. Each parsing routine starts with m_tok on the first token of its construct and,
 * on success, leaves it on the first token after it. Failures travel up as false, with message and
 * line kept in the parser until run() writes them to the caller's error. A declaration reaches the
 * output lists only after it was read whole.
 */
#include "zarn/cimxml/repository/MofReader.h"

#include <fstream>
#include <sstream>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/common/ValueText.h"

namespace ZARN {
namespace CimXml {

using Host::CimValue;

namespace {

// Name covers keywords too; the parser tells them apart by their text with isWord().
enum class Tok { End, Name, String, Number, Punct };

// For a string, `text` holds the content without quotes and with escapes already decoded; for
// Punct it is a single character, and for End it is empty.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 0;
};

// Compares plain ranges, so the answer does not depend on the locale and a byte outside ASCII is
// never part of a name.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Cuts the text into tokens on demand. At the end of the text each further call of next() gives
// End again, so the parser may ask more than once.
class Lexer {
 public:
  explicit Lexer(const std::string& text) : m_text(text) {}

  // False with `error` on an unterminated comment or string.
  bool next(Token* t, std::string* error) {
    if (!skipBlanks(error)) return false;
    // Taken after the blanks are skipped, so it is the line the token starts on, not the one where
    // the previous token ended.
    t->line = m_line;
    t->text.clear();
    if (m_pos >= m_text.size()) {
      t->kind = Tok::End;
      return true;
    }
    const char c = m_text[m_pos];
    if (isNameStart(c)) {
      const std::string::size_type b = m_pos;
      while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
      t->kind = Tok::Name;
      t->text = m_text.substr(b, m_pos - b);
      return true;
    }
    // Finds only how far the number reaches; whether it is a valid one is decided in convert(),
    // once the type is known.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      const std::string::size_type b = m_pos++;
      // Letters belong to the token, so 0x1F stays whole. A sign continues it only after e or E:
      // "1e-5" is one token, while "1-5" gives "1" and "-5". Looking back one character is in
      // range because m_pos has already moved past the first.
      while (m_pos < m_text.size() &&
             (isNameChar(m_text[m_pos]) || m_text[m_pos] == '.' ||
              ((m_text[m_pos] == '-' || m_text[m_pos] == '+') &&
               (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E'))))
        ++m_pos;
      t->kind = Tok::Number;
      t->text = m_text.substr(b, m_pos - b);
      return true;
    }
    if (c == '"') return readString(t, error);
    // Any other character becomes a token of its own, even one that MOF has no use for; the parser
    // refuses it where it does not fit.
    t->kind = Tok::Punct;
    t->text = std::string(1, c);
    ++m_pos;
    return true;
  }

  int line() const { return m_line; }

 private:
  bool skipBlanks(std::string* error) {
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      // Line comments and '#' lines stop before their newline, so that it is counted here for them
      // as well.
      if (c == '\n') {
        ++m_line;
        ++m_pos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++m_pos;
      } else if (m_text.compare(m_pos, 2, "//") == 0 || c == '#') {  // '#pragma ...' to the line's end
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
      } else if (m_text.compare(m_pos, 2, "/*") == 0) {
        const std::string::size_type end = m_text.find("*/", m_pos + 2);
        if (end == std::string::npos) {
          *error = "unterminated comment";
          return false;
        }
        // Adds one for each newline inside the comment, which keeps the line numbers of later
        // tokens right.
        for (std::string::size_type i = m_pos; i < end; ++i) m_line += m_text[i] == '\n';
        m_pos = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool readString(Token* t, std::string* error) {
    ++m_pos;
    for (;;) {
      if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
        *error = "unterminated string";
        return false;
      }
      char c = m_text[m_pos++];
      if (c == '"') break;
      if (c == '\\') {
        // A backslash at the very end of the text goes back to the top of the loop, which reports
        // the unterminated string.
        if (m_pos >= m_text.size()) continue;
        const char e = m_text[m_pos++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          // Any other escaped character stands for itself, so an escaped quote joins the text
          // without ending the string.
          default: c = e; break;
        }
      }
      t->text += c;
    }
    t->kind = Tok::String;
    return true;
  }

  // Only a reference, so the text must outlive the lexer. In readMofFile the temporary from
  // text.str() lives until readMof returns.
  const std::string& m_text;
  std::string::size_type m_pos = 0;
  int m_line = 1;
};

// Reads one text from start to end. m_tok is the only lookahead, so a routine that needs a token's
// text must copy it before it advances.
class Parser {
 public:
  Parser(const std::string& text, const std::string& fileName)
      : m_lexer(text), m_file(fileName) {}

  // `qualifiers` null: qualifier type declarations are refused.
  bool run(std::vector<ClassDecl>* classes, std::vector<QualifierDecl>* qualifiers, std::string* error) {
    // Loads the first token; the routines below all test m_tok and need it filled.
    if (!advance()) return fail(error);
    while (m_tok.kind != Tok::End) {
      if (isWord("qualifier")) {
        if (qualifiers == nullptr) {
          problem("qualifier declarations are not read");
          return fail(error);
        }
        QualifierDecl decl;
        if (!qualifierDeclaration(&decl)) return fail(error);
        qualifiers->push_back(std::move(decl));
        continue;
      }
      // Everything but a qualifier type declaration goes this way, so classDeclaration also words
      // the refusal of input that is no class.
      ClassDecl decl;
      if (!classDeclaration(&decl)) return fail(error);
      classes->push_back(std::move(decl));
    }
    return true;
  }

 private:
  bool fail(std::string* error) {
    *error = m_file + ":" + std::to_string(m_errorLine) + ": " + m_error;
    return false;
  }

  // Records the message with the current token's line. It returns false so that a routine can
  // report and leave in one statement.
  bool problem(const std::string& what) {
    m_error = what;
    m_errorLine = m_tok.line;
    return false;
  }

  bool advance() {
    std::string lexError;
    if (!m_lexer.next(&m_tok, &lexError)) {
      m_error = lexError;
      // The lexer failed before it finished a token, so m_tok may still carry the previous line.
      // For an unterminated comment the lexer's line is the one where the comment opens.
      m_errorLine = m_lexer.line();
      return false;
    }
    return true;
  }

  bool isPunct(char c) const { return m_tok.kind == Tok::Punct && m_tok.text[0] == c; }
  // Keywords match without regard to case, so CLASS and class are the same word.
  bool isWord(const char* w) const { return m_tok.kind == Tok::Name && sameName(m_tok.text, w); }

  // Checks the current token and moves past it. False can therefore also mean that the token
  // behind it could not be read, with the lexer's message recorded.
  bool expect(char c) {
    if (!isPunct(c)) return problem(std::string("expected '") + c + "'" + found());
    return advance();
  }

  std::string found() const {
    if (m_tok.kind == Tok::End) return ", found the end of the file";
    return ", found '" + m_tok.text + "'";
  }

  // Takes any word, keywords included, so a property may be called Instance. `what` only fills the
  // error message.
  bool name(std::string* out, const char* what) {
    if (m_tok.kind != Tok::Name) return problem(std::string("expected ") + what + found());
    *out = m_tok.text;
    return advance();
  }

  // A literal as MOF writes it, kept as text with its kind, converted once
  // the type it belongs to is known.
  struct Literal {
    // Stays End for true, false and null, which the flags below tell apart.
    Tok kind = Tok::End;
    std::string text;
    bool isNull = false;
    bool isBool = false;
    bool boolValue = false;
  };

  bool literal(Literal* lit) {
    if (m_tok.kind == Tok::String) {
      lit->kind = Tok::String;
      while (m_tok.kind == Tok::String) {  // adjacent strings join
        lit->text += m_tok.text;
        if (!advance()) return false;
      }
      return true;
    }
    if (m_tok.kind == Tok::Number) {
      lit->kind = Tok::Number;
      lit->text = m_tok.text;
      return advance();
    }
    if (isWord("true") || isWord("false")) {
      lit->isBool = true;
      lit->boolValue = isWord("true");
      return advance();
    }
    if (isWord("null")) {
      lit->isNull = true;
      return advance();
    }
    return problem("expected a value" + found());
  }

  // Null fits every type and becomes a null of that type. true and false go only with boolean and
  // boolean only with them; parseScalar judges the remaining text against the type.
  bool convert(const Literal& lit, CMPIType type, CimValue* out) {
    if (lit.isNull) {
      *out = CimValue::null(type);
      return true;
    }
    std::string text = lit.text;
    if (lit.isBool) {
      if (type != CMPI_boolean) return problem("a boolean value for a " + typeText(type));
      text = lit.boolValue ? "TRUE" : "FALSE";
    } else if (type == CMPI_boolean) {
      return problem("expected true or false");
    }
    std::string why;
    if (!parseScalar(text, type, out, &why)) return problem("value \"" + text + "\": " + why);
    return true;
  }

  static std::string typeText(CMPIType t) {
    const char* n = cimTypeName(t);
    // The fallback matters because a std::string may not be built from a null pointer.
    return n ? n : "value";
  }

  // [Name, Name(value), Name{values}, ...]
  bool qualifierList(QualifierList* out) {
    // No bracket means no qualifiers, which is a success, so callers need not look for one first.
    if (!isPunct('[')) return true;
    if (!advance()) return false;
    for (;;) {
      Qualifier q;
      if (!name(&q.name, "a qualifier name")) return false;
      if (isPunct('(')) {
        if (!advance()) return false;
        Literal lit;
        if (!literal(&lit)) return false;
        // Qualifier type declarations are not consulted, so the literal alone decides the value's
        // type: [MaxLen(64)] becomes a sint64 and [Override("Name")] a string, while a null
        // becomes a string null.
        if (lit.isBool) {
          q.value = CimValue::boolean(lit.boolValue);
        } else if (lit.isNull) {
          q.value = CimValue::null(CMPI_string);
        } else if (lit.kind == Tok::Number) {
          if (!convert(lit, CMPI_sint64, &q.value)) return false;
        } else {
          q.value = CimValue::string(lit.text);
        }
        if (!expect(')')) return false;
      } else if (isPunct('{')) {
        std::vector<CimValue> items;
        if (!advance()) return false;
        while (!isPunct('}')) {
          Literal lit;
          if (!literal(&lit)) return false;
          items.push_back(CimValue::string(lit.text));
          if (isPunct(',') && !advance()) return false;
          // Without this test the next round would fail in literal() instead, with a message about
          // a missing value rather than the open array.
          if (m_tok.kind == Tok::End) return problem("unterminated qualifier array");
        }
        if (!advance()) return false;
        q.value = CimValue::array(CMPI_string, std::move(items));
      } else {
        // A qualifier written bare, such as [Key], is boolean true, which is the form
        // qualifierIsTrue() accepts.
        q.value = CimValue::boolean(true);
      }
      if (isPunct(':')) return problem("qualifier flavors are not read");
      out->push_back(std::move(q));
      if (isPunct(']')) return advance();
      if (!expect(',')) return false;
    }
  }

  // A data type name, or a class name followed by REF.
  bool featureType(FeatureType* type, const char* what) {
    std::string typeName;
    if (!name(&typeName, what)) return false;
    // The first word's role shows only now: in "CIM_System REF Owner" it is a class name, in
    // "uint32 Size" a data type.
    if (isWord("ref")) {
      type->type = CMPI_ref;
      type->referenceClass = typeName;
      return advance();
    }
    // A reference is accepted only in the form above, where its class is known, so a plain type
    // name that maps to CMPI_ref is refused.
    if (!cimTypeFromName(typeName, &type->type) || type->type == CMPI_ref) {
      m_errorLine = m_tok.line;
      m_error = "unknown type '" + typeName + "'";
      return false;
    }
    return true;
  }

  // Completes a type begun by featureType(). The brackets follow the name of a property or
  // parameter, as in "uint8 Data[16]", but directly follow the type in a qualifier declaration.
  bool arraySuffix(FeatureType* type) {
    if (!isPunct('[')) return true;
    if (type->type == CMPI_ref) return problem("arrays of references are not read");
    if (!advance()) return false;
    if (m_tok.kind == Tok::Number && !advance()) return false;  // a fixed size changes nothing here
    type->array = true;
    return expect(']');
  }

  bool parameter(ParameterDecl* p) {
    if (!qualifierList(&p->qualifiers)) return false;
    if (!featureType(&p->type, "a parameter type")) return false;
    if (!name(&p->name, "a parameter name")) return false;
    return arraySuffix(&p->type);
  }

  bool defaultValue(PropertyDecl* p) {
    if (!isPunct('=')) {
      // Without '=' the value is still set, to a null of the declared type; qualifierDeclaration
      // relies on this as well.
      p->defaultValue = CimValue::null(p->type.cmpiType());
      return true;
    }
    if (!advance()) return false;
    if (p->type.type == CMPI_ref) return problem("default values of references are not read");
    if (p->type.array) {
      if (!expect('{')) return false;
      std::vector<CimValue> items;
      // An empty pair of braces skips the loop and gives an array with no elements, which is
      // different from the null above.
      while (!isPunct('}')) {
        Literal lit;
        CimValue v;
        if (!literal(&lit) || !convert(lit, p->type.type, &v)) return false;
        items.push_back(v);
        if (isPunct(',') && !advance()) return false;
        if (m_tok.kind == Tok::End) return problem("unterminated array value");
      }
      if (!advance()) return false;
      p->defaultValue = CimValue::array(p->type.type, std::move(items));
      return true;
    }
    Literal lit;
    return literal(&lit) && convert(lit, p->type.type, &p->defaultValue);
  }

  // Properties and methods begin alike, with qualifiers, a type and a name. Only a '(' after the
  // name tells them apart, so the common parts are read first and then moved into whichever it
  // turns out to be.
  bool feature(ClassDecl* cls) {
    QualifierList qualifiers;
    if (!qualifierList(&qualifiers)) return false;
    FeatureType type;
    if (!featureType(&type, "a property or method")) return false;
    std::string featureName;
    if (!name(&featureName, "a property or method name")) return false;
    if (isPunct('(')) {
      if (type.type == CMPI_ref) return problem("methods returning references are not read");
      MethodDecl m;
      m.name = featureName;
      m.returnType = type.type;
      m.qualifiers = std::move(qualifiers);
      if (!advance()) return false;
      // "()" skips the loop and leaves the method without parameters.
      while (!isPunct(')')) {
        ParameterDecl p;
        if (!parameter(&p)) return false;
        m.parameters.push_back(std::move(p));
        if (isPunct(',')) {
          if (!advance()) return false;
        } else if (!isPunct(')')) {
          return problem("expected ',' or ')'" + found());
        }
      }
      if (!advance()) return false;
      cls->methods.push_back(std::move(m));
      return expect(';');
    }
    PropertyDecl p;
    p.name = featureName;
    p.type = type;
    p.qualifiers = std::move(qualifiers);
    // The brackets must be read first, because defaultValue() chooses between a single literal and
    // a braced list by p.type.array.
    if (!arraySuffix(&p.type) || !defaultValue(&p)) return false;
    cls->properties.push_back(std::move(p));
    return expect(';');
  }

  // A comma-separated list of words in parentheses after `keyword`, each
  // passed to `take`, which says whether it knows the word.
  template <class Take>
  bool wordList(const char* keyword, Take take) {
    if (!isWord(keyword)) return problem(std::string("expected ") + keyword + found());
    if (!advance() || !expect('(')) return false;
    // At least one word is needed: in "Scope()" name() meets the ')' and refuses it.
    for (;;) {
      std::string word;
      if (!name(&word, keyword)) return false;
      if (!take(word)) {
        m_errorLine = m_tok.line;
        m_error = std::string("unknown ") + keyword + " '" + word + "'";
        return false;
      }
      if (isPunct(')')) return advance();
      if (!expect(',')) return false;
    }
  }

  // Qualifier Name : type[[]] [= value], Scope(...) [, Flavor(...)];
  bool qualifierDeclaration(QualifierDecl* q) {
    // Noted before the first advance, so it is the line of the word Qualifier itself.
    q->origin = m_file + ":" + std::to_string(m_tok.line);
    if (!advance() || !name(&q->name, "a qualifier name") || !expect(':')) return false;
    if (!featureType(&q->type, "a qualifier type")) return false;
    if (q->type.type == CMPI_ref) return problem("a qualifier cannot be a reference");
    if (!arraySuffix(&q->type)) return false;
    // The default value is read as a property's would be.
    PropertyDecl value;
    // Carries the array mark too, so a "string[]" qualifier expects its default in braces.
    value.type = q->type;
    if (!defaultValue(&value)) return false;
    q->defaultValue = value.defaultValue;
    // Scope is required, also when no default is given; only Flavor may be left out.
    if (!expect(',')) return false;
    static const struct {
      const char* word;
      unsigned bits;
    } kScopes[] = {{"class", kScopeClass},         {"association", kScopeAssociation},
                   {"indication", kScopeIndication}, {"property", kScopeProperty},
                   {"reference", kScopeReference}, {"method", kScopeMethod},
                   {"parameter", kScopeParameter}, {"any", kScopeAny}};
    if (!wordList("Scope", [&](const std::string& w) {
          for (const auto& s : kScopes) {
            if (sameName(w, s.word)) {
              // The bits add up: Scope(property, reference) gives 8 | 16 = 24, and "any" sets all
              // seven, 127.
              q->scopes |= s.bits;
              return true;
            }
          }
          return false;
        }))
      return false;
    if (isPunct(',')) {
      if (!advance()) return false;
      if (!wordList("Flavor", [&](const std::string& w) {
            // Each word changes the defaults set in QualifierDecl, in the order written, so the
            // later of two opposite words wins.
            if (sameName(w, "EnableOverride")) q->overridable = true;
            else if (sameName(w, "DisableOverride")) q->overridable = false;
            else if (sameName(w, "ToSubclass")) q->toSubclass = true;
            else if (sameName(w, "Restricted")) q->toSubclass = false;
            else if (sameName(w, "Translatable")) q->translatable = true;
            else return false;
            return true;
          }))
        return false;
    }
    return expect(';');
  }

  bool classDeclaration(ClassDecl* cls) {
    // The line of the first token, so the origin points at the qualifier list when the class has
    // one.
    const int line = m_tok.line;
    if (!qualifierList(&cls->qualifiers)) return false;
    if (isWord("instance")) return problem("instance declarations are not read");
    // Reached only behind a qualifier list, since run() takes a declaration that starts with the
    // word itself.
    if (isWord("qualifier")) return problem("a qualifier declaration may not have qualifiers");
    if (!isWord("class")) return problem("expected a class declaration" + found());
    cls->origin = m_file + ":" + std::to_string(line);
    if (!advance() || !name(&cls->name, "a class name")) return false;
    // Without a colon superClass stays empty, which ClassRepository::add takes as a class without
    // a base.
    if (isPunct(':')) {
      if (!advance() || !name(&cls->superClass, "a base class name")) return false;
    }
    if (!expect('{')) return false;
    while (!isPunct('}')) {
      // Tested before feature(), which would otherwise complain about a missing property type
      // instead of naming the open class.
      if (m_tok.kind == Tok::End) return problem("class " + cls->name + " is not closed");
      if (!feature(cls)) return false;
    }
    if (!advance()) return false;
    // Also reads the token behind the ';', so run() finds the next declaration or the end in
    // m_tok.
    return expect(';');
  }

  Lexer m_lexer;
  std::string m_file;
  Token m_tok;
  // The first failure's message and, below, its line, held until fail() puts the file name in
  // front.
  std::string m_error;
  int m_errorLine = 0;
};

}  // namespace

bool readMof(const std::string& text, const std::string& fileName, MofDeclarations* out, std::string* error) {
  Parser parser(text, fileName);
  return parser.run(&out->classes, &out->qualifiers, error);
}

bool readMof(const std::string& text, const std::string& fileName, std::vector<ClassDecl>* classes,
             std::string* error) {
  Parser parser(text, fileName);
  return parser.run(classes, nullptr, error);
}

bool readMofFile(const std::string& path, MofDeclarations* out, std::string* error) {
  // Binary mode passes the bytes on unchanged; the lexer skips '\r' as a blank, so files with
  // either kind of line ending read alike.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  // An empty file sets the fail bit of `text`, not of `in`, so it is read as a text that declares
  // nothing.
  text << in.rdbuf();
  if (in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  return readMof(text.str(), path, out, error);
}

}  // namespace CimXml
}  // namespace ZARN
