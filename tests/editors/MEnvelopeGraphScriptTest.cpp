// A script of mouse and key input on the headless window system edits an envelope in the
// envelope editor window: it puts, drags, bends, smooths, draws, erases, selects and deletes
// points, then cancels. The envelope's XML is read back by Python's etree.

#include "editors/MEnvelopeEditor.h"
#include "editors/MGraphEditor.h"
#include "gui/controls/MButton.h"
#include "tests/editors/GraphEditorFixture.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

class EnvelopeScript : public GraphEditorFixture
{
protected:
    /// The envelope as XML text.
    static std::string Xml(MEnvelope& envelope)
    {
        MXmlItem item("envelope");
        MXmlStore store(item, MXmlStore::kStoring);
        envelope.Store(store, 1);
        const std::string path =
            std::string(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp/") +
            "envelope-script.xml";
        item.SaveXML(MStringT<60>(path.c_str()), 0);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    /// "x,y" of every Point child, two decimals each, as Python's etree reads the XML.
    static std::string PointsByEtree(MEnvelope& envelope)
    {
        Xml(envelope);
        const std::string path =
            std::string(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp/") +
            "envelope-script.xml";
        const std::string command =
            "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
            "print(' '.join('%.2f,%.2f' % (float(p.get('x', 0)), float(p.get('y', 0))) "
            "for p in r.iter('Point')))\" '" +
            path + "'";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe) != nullptr)
                output += buffer;
            pclose(pipe);
        }
        return output;
    }
    MVector2DT<int> At(double x, double y) const
    {
        return {static_cast<int>(Graph->XToPixel(x)), static_cast<int>(Graph->YToPixel(y))};
    }

    MGraphEditor* Editor = nullptr;
    MEnvelopeGraph* Graph = nullptr;
};

TEST_F(EnvelopeScript, EditsThenCancel)
{
    MEnvelope envelope;
    envelope.AddEnvelopePoints(0.2, 0.2);
    const std::string original = Xml(envelope);
    auto* window = new MEnvelopeEditor(module.GetDesktop(), "EnvelopeWindow", "Envelope", envelope);
    windows.emplace_back(window);
    window->Show();
    system->AdvanceClock(1);
    Editor = window->GraphEditor;
    Graph = window->GraphPointer;

    // Put a point with a double click, then drag it.
    system->AdvanceClock(600);
    MoveTo(*Editor, At(0.25, 0.8));
    system->DoubleClick();
    ASSERT_EQ(envelope.GetCount(), 3);
    DragIn(*Editor, At(0.25, 0.8), At(0.3, 0.7), false, false, false);
    EXPECT_EQ(PointsByEtree(envelope), "0.00,0.20 0.30,0.70 1.00,0.20\n");

    // Bend the segment after it: its handle sits on the curve halfway.
    double hx, hy;
    Graph->Computer.Initialize(envelope, 1, 0);
    Graph->GetCurvaturePos(1, hx, hy);
    const MVector2DT<int> handle = At(hx, hy);
    DragIn(*Editor, handle, {handle.x, handle.y - 20}, false, false, false);
    EXPECT_GT(std::fabs(envelope.GetPoint(1).c), 0.05);

    // Smooth the point with the wheel over its rod.
    system->AdvanceClock(600);
    MoveTo(*Editor, At(0.3, 0.7) + MVector2DT<int>{7, 0});
    system->TurnWheel(2);
    EXPECT_NEAR(envelope.GetPoint(1).SmoothX1, 0.1, 1e-12);

    // Draw a level stroke with the middle button, then erase its first point with Ctrl+right.
    system->AdvanceClock(600);
    MoveTo(*Editor, At(0.6, 0.4));
    system->PressButton(MEventTranslator::MiddleButton);
    for (double x = 0.62; x <= 0.801; x += 0.02)
        MoveTo(*Editor, At(x, 0.4));
    system->ReleaseButton(MEventTranslator::MiddleButton);
    EXPECT_EQ(PointsByEtree(envelope), "0.00,0.20 0.30,0.70 0.60,0.40 0.80,0.40 1.00,0.20\n");
    system->SetModifiers(true, false, false);
    MoveTo(*Editor, At(0.6, 0.9));
    system->Click(MEventTranslator::RightButton);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(PointsByEtree(envelope), "0.00,0.20 0.30,0.70 0.80,0.40 1.00,0.20\n");

    // Select everything and delete what is free to go.
    EXPECT_EQ(system->GetActiveWindow(), window) << "no menu opened over the erased point";
    system->SetModifiers(true, false, false);
    system->PressKey('A');
    system->SetModifiers(false, false, false);
    EXPECT_EQ(envelope.GetSelectedCount(), 4);
    system->PressKey(127);
    Drain();
    EXPECT_EQ(PointsByEtree(envelope), "0.00,0.20 1.00,0.20\n");

    // Cancel puts back the envelope the window found.
    MButton* cancel = nullptr;
    for (int i = 0; i < window->Children.GetCount() && cancel == nullptr; ++i) {
        std::function<MButton*(MControl&)> find = [&](MControl& c) -> MButton* {
            if (auto* b = dynamic_cast<MButton*>(&c); b != nullptr && b->ModalValue == MModalValue::Cancel)
                return b;
            for (int k = 0; k < c.Children.GetCount(); ++k)
                if (MButton* found = find(*c.Children[k]))
                    return found;
            return nullptr;
        };
        cancel = find(*window->Children[i]);
    }
    ASSERT_NE(cancel, nullptr);
    system->AdvanceClock(600);
    system->MoveMouseTo(*cancel);
    system->Click();
    Drain();
    EXPECT_EQ(Xml(envelope), original);
    windows.clear();
}

} // namespace
