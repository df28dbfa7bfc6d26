#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A validating reader of one JSON text for decoding known shapes without building a document. It
// accepts what Qt's own JSON parser accepts: RFC 8259 nested at most 1024 deep, plus control
// characters inside strings, unknown escapes standing for their character, and numbers such as ".5". Every read returns
// false on malformed input, after which the reader stays failed.
class JsonReader {
public:
    enum class Type { Object, Array, String, Number, Bool, Null, Invalid };

    explicit JsonReader(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    // The type of the value at the cursor.
    Type peek();
    // Calls member(key) for each member, in order; member must read or skip the value and return
    // whether to go on.
    template <typename Member> bool readObject(Member &&member)
    {
        if (!enter('{'))
            return false;
        space();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return leave();
        }
        for (;;) {
            QByteArrayView key;
            if (!readKey(key) || !member(key) || m_failed)
                return fail();
            space();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return leave();
            }
            return fail();
        }
    }
    // Calls element() for each element; it must read or skip the value and return whether to go on.
    template <typename Element> bool readArray(Element &&element)
    {
        if (!enter('['))
            return false;
        space();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return leave();
        }
        for (;;) {
            if (!element() || m_failed)
                return fail();
            space();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return leave();
            }
            return fail();
        }
    }
    bool readString(QString &out);
    bool readNumber(double &out);
    bool skipValue();
    // Nothing but white space is left.
    bool finish();
    bool ok() const { return !m_failed; }

private:
    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool fail()
    {
        m_failed = true;
        return false;
    }
    bool enter(char open);
    bool leave()
    {
        --m_depth;
        return true;
    }
    bool readKey(QByteArrayView &key);
    // The raw bytes between the quotes; escaped when a backslash is among them.
    bool scanString(const char *&begin, const char *&end, bool &escaped);
    bool decode(const char *begin, const char *end, QString &out);
    bool literal(const char *word, qsizetype length);

    const char *m_p;
    const char *m_end;
    bool m_failed = false;
    int m_depth = 0;
    QByteArray m_key;
};
