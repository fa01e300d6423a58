// Random bytes into the RTF reader of the rich text control, and into the
// control itself.
//
// The reader: whatever it accepts must be no larger than its input, and
// must come back the same through the writer and the reader again: the
// text, the paragraphs and every format the writer writes, and the objects.
// The input's last bytes choose small limits for one more reading (a reader
// stops at the end of the text's outer group), so that every refusal is
// reached: what that reading accepts keeps within them and
// is what the standing limits give too, and what it refuses is refused for
// one of the limits, by name.
//
// The control: the text loaded, saved, loaded into a second control and
// saved again reads the same in both controls, and the two saves are the
// same bytes.
//
// Left out of the comparison, since RTF or the writer does not carry them:
// the character format of an object's run (an object takes the format of
// the place it is put in), font weights between normal and bold (the
// reader makes none: RTF has \b alone), and the family bits of a font's
// pitch byte (the writer writes the pitch, \fprq).
#include "richtext/RichEditStrings.h"
#include "richtext/RxRichEd.h"
#include "richtext/RxRtf.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

// Aborts, naming the line of the check that failed.
[[noreturn]] void failed(int line)
{
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define check(ok) ((ok) ? void() : failed(__LINE__))

// The document as it must read back: without objects when they were left
// out (text on both sides of one then runs together), and with the objects
// renumbered in the order the text holds them.
RxRtf::Document expected(const RxRtf::Document& doc, bool withObjects)
{
    RxRtf::Document out;
    for (const RxRtf::Paragraph& p : doc.paragraphs) {
        RxRtf::Paragraph para;
        para.format = p.format;
        for (const RxRtf::Run& run : p.runs) {
            if (run.object >= 0) {
                if (!withObjects)
                    continue;
                RxRtf::Run object = run;
                object.object = int(out.objects.size());
                out.objects.append(doc.objects[run.object]);
                para.runs.append(object);
                continue;
            }
            if (!para.runs.isEmpty() && para.runs.last().object < 0 &&
                para.runs.last().format == run.format)
                para.runs.last().text += run.text;
            else
                para.runs.append(run);
        }
        out.paragraphs.append(para);
    }
    return out;
}

void checkSame(const RxRtf::Document& back, const RxRtf::Document& want)
{
    check(back.paragraphs.size() == want.paragraphs.size());
    for (qsizetype p = 0; p < want.paragraphs.size(); ++p) {
        const RxRtf::Paragraph& a = back.paragraphs[p];
        const RxRtf::Paragraph& b = want.paragraphs[p];
        check(a.format == b.format);
        check(a.runs.size() == b.runs.size());
        for (qsizetype r = 0; r < b.runs.size(); ++r) {
            check(a.runs[r].text == b.runs[r].text);
            check((a.runs[r].object >= 0) == (b.runs[r].object >= 0));
            if (b.runs[r].object >= 0)
                check(back.objects.value(a.runs[r].object) == want.objects[b.runs[r].object]);
            else
                check(a.runs[r].format == b.runs[r].format);
        }
    }
}

// Small limits, from the input.
RxRtf::Limits smallLimits(FuzzedDataProvider& in)
{
    RxRtf::Limits l;
    l.paragraphs = in.ConsumeIntegralInRange(1, 16);
    l.runs = in.ConsumeIntegralInRange(1, 32);
    l.objectBytes = in.ConsumeIntegralInRange(0, 64);
    l.fonts = in.ConsumeIntegralInRange(0, 4);
    l.colors = in.ConsumeIntegralInRange(0, 4);
    l.objects = in.ConsumeIntegralInRange(0, 4);
    l.chars = in.ConsumeIntegralInRange(0, 256);
    l.paragraphChars = in.ConsumeIntegralInRange(0, 128);
    l.paragraphRuns = in.ConsumeIntegralInRange(1, 16);
    l.wrapWork = in.ConsumeIntegralInRange(0, 4096);
    l.textHeight = in.ConsumeIntegralInRange(0, 20000);
    return l;
}

// What a document holds that the limits count and that can be counted on
// it alone: within the limits, or not.
bool withinCountedLimits(const RxRtf::Document& doc, const RxRtf::Limits& l)
{
    qsizetype runs = 0;
    qsizetype chars = 0;
    qsizetype objectBytes = 0;
    for (const RxRtf::Object& o : doc.objects)
        objectBytes += o.data.size();
    for (const RxRtf::Paragraph& p : doc.paragraphs) {
        qsizetype paragraphChars = 0;
        for (const RxRtf::Run& r : p.runs)
            paragraphChars += r.text.size();
        if (paragraphChars > l.paragraphChars ||
            std::max<qsizetype>(1, p.runs.size()) > l.paragraphRuns)
            return false;
        runs += p.runs.size();
        chars += paragraphChars;
    }
    chars += doc.paragraphs.size() - 1;
    return doc.paragraphs.size() <= l.paragraphs && runs <= l.runs && chars <= l.chars &&
           objectBytes <= l.objectBytes && doc.objects.size() <= l.objects;
}

const QStringList refusals = {
    QStringLiteral("too many paragraphs"),
    QStringLiteral("too many format runs"),
    QStringLiteral("too much object data"),
    QStringLiteral("too many fonts"),
    QStringLiteral("too many colours"),
    QStringLiteral("too many objects"),
    QStringLiteral("paragraph too long"),
    QStringLiteral("too many format runs in one paragraph"),
    QStringLiteral("too much text"),
    QStringLiteral("text too tall"),
    QStringLiteral("words too long to lay out"),
};

QByteArray saved(TRxRichEdit& edit)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    edit.Lines()->SaveToStream(out);
    return out.data();
}

// Loads rich text; false when the control refuses it.
bool loaded(TRxRichEdit& edit, const QByteArray& rtf)
{
    QBuffer in;
    in.setData(rtf);
    in.open(QIODevice::ReadOnly);
    try {
        edit.Lines()->LoadFromStream(in);
        return true;
    } catch (const EOutOfResources&) {
        return false;
    }
}

TRxRichEdit* first = nullptr;
TRxRichEdit* second = nullptr;

} // namespace

// Fontconfig, which Qt's fonts stand on, keeps some of what it reads for as
// long as the process runs, unreachable at its end: not our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    first = new TRxRichEdit(QStringLiteral("first"));
    second = new TRxRichEdit(QStringLiteral("second"));
    for (TRxRichEdit* edit : {first, second}) {
        edit->SetStreamFormat(sfRichText);
        edit->HandleNeeded();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    FuzzedDataProvider choices(data, size);
    const RxRtf::Limits small = smallLimits(choices);
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));

    RxRtf::Document doc;
    const bool read = RxRtf::Read(input, doc);
    // With small limits: within them, and the same; or refused by name.
    RxRtf::Document bounded;
    QString why;
    if (RxRtf::Read(input, bounded, &why, small)) {
        check(why.isEmpty());
        check(read);
        check(withinCountedLimits(bounded, small));
        check(bounded.paragraphs == doc.paragraphs && bounded.objects == doc.objects);
    } else if (read) {
        check(refusals.contains(why));
    }
    if (!read)
        return 0;

    check(doc.plainText().size() <= qsizetype(size));
    qsizetype objectBytes = 0;
    for (const RxRtf::Object& o : doc.objects)
        objectBytes += o.data.size();
    check(objectBytes <= qsizetype(size));

    for (bool withObjects : {true, false}) {
        RxRtf::Document back;
        check(RxRtf::Read(RxRtf::Write(doc, withObjects), back));
        checkSame(back, expected(doc, withObjects));
    }

    // The control's round trip.
    if (!loaded(*first, input.toByteArray()))
        return 0;
    const QByteArray once = saved(*first);
    check(loaded(*second, once));
    check(second->Text() == first->Text());
    check(second->GetTextLength() == first->GetTextLength());
    check(saved(*second) == once);
    return 0;
}
