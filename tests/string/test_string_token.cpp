// Tokenizers and reading lines from standard input.
#include "os_cosstring.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Tokens(char* a_szText, const char* a_szDelimiters)
{
    std::vector<std::string> astrToken;
    char* szContext = nullptr;
    for (char* szToken = SStrTok(a_szText, a_szDelimiters, &szContext); szToken;
         szToken = SStrTok(nullptr, a_szDelimiters, &szContext))
    {
        astrToken.push_back(szToken);
    }
    // Past the end the context keeps giving nothing.
    EXPECT_EQ(nullptr, SStrTok(nullptr, a_szDelimiters, &szContext));
    return astrToken;
}

// Standard input (descriptor 0) reads the given bytes, in binary mode, until
// the scope ends.
class StdinFromBytes
{
public:
    explicit StdinFromBytes(const std::string& a_strBytes)
    {
        std::string strPath = m_tempfolder.Join("input.txt");
        std::ofstream(strPath, std::ios::binary) << a_strBytes;
        m_iSaved = _dup(0);
        int iFile = _open(strPath.c_str(), _O_RDONLY | _O_BINARY);
        m_bReady = iFile >= 0 && _dup2(iFile, 0) == 0;
        if (iFile >= 0) _close(iFile);
        clearerr(stdin);
    }
    ~StdinFromBytes()
    {
        if (m_iSaved >= 0)
        {
            _dup2(m_iSaved, 0);
            _close(m_iSaved);
        }
        else
        {
            _close(0);
        }
        clearerr(stdin);
    }
    bool Ready() const { return m_bReady; }

private:
    ostest::TempFolder m_tempfolder;   // declared first: removed after descriptor 0 lets go of the file
    int m_iSaved = -1;
    bool m_bReady = false;
};
}  // namespace

TEST(StringToken, SplitsOnAnyDelimiterAndSkipsEmptyTokens)
{
    char szText[] = " ,alpha,,beta; gamma;";
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), Tokens(szText, " ,;"));

    char szOnlyDelimiters[] = ",;,";
    EXPECT_TRUE(Tokens(szOnlyDelimiters, ",;").empty());
    char szEmpty[] = "";
    EXPECT_TRUE(Tokens(szEmpty, ",").empty());
}

// Two texts walked in turn: the position lives in each caller's context only.
TEST(StringToken, ContextsAreIndependent)
{
    char szFirst[] = "a b c";
    char szSecond[] = "x,y";
    char* szContextFirst = nullptr;
    char* szContextSecond = nullptr;
    EXPECT_STREQ("a", SStrTok(szFirst, " ", &szContextFirst));
    EXPECT_STREQ("x", SStrTok(szSecond, ",", &szContextSecond));
    EXPECT_STREQ("b", SStrTok(nullptr, " ", &szContextFirst));
    EXPECT_STREQ("y", SStrTok(nullptr, ",", &szContextSecond));
    EXPECT_STREQ("c", SStrTok(nullptr, " ", &szContextFirst));
    EXPECT_EQ(nullptr, SStrTok(nullptr, ",", &szContextSecond));
}

TEST(StringToken, MissingArgumentsGiveNull)
{
    char szText[] = "a b";
    char* szContext = nullptr;
    EXPECT_EQ(nullptr, SStrTok(szText, nullptr, &szContext));
    EXPECT_EQ(nullptr, SStrTok(szText, " ", nullptr));
    EXPECT_EQ(nullptr, SStrTok(nullptr, " ", &szContext));   // nothing to continue from
    EXPECT_STREQ("a b", szText);
}

TEST(StringToken, WideTokensOutsideAscii)
{
    wchar_t wszText[] = L"中、文,\U0001F600、";
    wchar_t* wszContext = nullptr;
    std::vector<std::wstring> awstrToken;
    for (wchar_t* wszToken = SWcsTok(wszText, L"、,", &wszContext); wszToken;
         wszToken = SWcsTok(nullptr, L"、,", &wszContext))
    {
        awstrToken.push_back(wszToken);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"中", L"文", L"\U0001F600"}), awstrToken);
}

// Only the line end goes: a line longer than the buffer comes in pieces and a
// last line without line end keeps its last character.
TEST(StringGetLine, ReadsLinesWithoutTheirLineEnds)
{
    StdinFromBytes stdinfrombytes("first\r\nsecond\nlonger line\n\nlast");
    ASSERT_TRUE(stdinfrombytes.Ready());
    char szLine[8];
    std::vector<std::string> astrLine;
    while (SStrGetLine(szLine, sizeof(szLine))) astrLine.push_back(szLine);
    EXPECT_EQ((std::vector<std::string>{"first", "second", "longer ", "line", "", "last"}), astrLine);
    EXPECT_STREQ("", szLine);
}

TEST(StringGetLine, NoRoomForACharacterReadsNothing)
{
    StdinFromBytes stdinfrombytes("abc\n");
    ASSERT_TRUE(stdinfrombytes.Ready());
    char szLine[4] = "xyz";
    EXPECT_EQ(nullptr, SStrGetLine(szLine, 1));
    EXPECT_STREQ("", szLine);
    EXPECT_EQ(nullptr, SStrGetLine(szLine, 0));
    EXPECT_EQ(nullptr, SStrGetLine(nullptr, 4));
    EXPECT_EQ(szLine, SStrGetLine(szLine, sizeof(szLine)));   // the input is still there
    EXPECT_STREQ("abc", szLine);
}
