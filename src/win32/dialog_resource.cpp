#include "win32/dialog_resource.h"

#include "win32/widget_text_win32.h"

#include <windows.h>

#include <richedit.h>

namespace
{

class ResourceWriter
{
  public:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d)
    {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Short(int v) { Word(static_cast<WORD>(static_cast<short>(v))); }
    void String(const std::wstring& s)
    {
        for (wchar_t c : s)
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void AlignDword()
    {
        if (m_words.size() % 2 != 0) Word(0);
    }
    std::vector<unsigned short> Take() { return std::move(m_words); }

  private:
    std::vector<unsigned short> m_words;
};

DWORD ItemStyle(const ControlTemplate& c)
{
    DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.tabStop ? WS_TABSTOP : 0);
    switch (c.kind) {
    case ControlKind::DropDownList:
        // Drawn by the host, which shows each port's description in the open list.
        return style | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
    case ControlKind::PushButton:
        return style | BS_PUSHBUTTON;
    case ControlKind::DefPushButton:
        return style | BS_DEFPUSHBUTTON;
    case ControlKind::CheckBox:
        return style | BS_AUTOCHECKBOX;
    case ControlKind::Edit:
        return style | WS_BORDER | ES_AUTOHSCROLL;
    case ControlKind::MultiLineEdit:
        return style | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
    case ControlKind::RichEdit:
        // A match found stays highlighted while the search box has the
        // focus; text is not dragged about (the view's cuts go with its edits).
        return style | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | ES_NOHIDESEL |
               ES_NOOLEDRAGDROP;
    case ControlKind::Label:
        return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::Icon:
        return style | SS_ICON;
    case ControlKind::GroupBox:
        return style | BS_GROUPBOX;
    }
    return style;
}

// Predefined classes by atom, the rich edit by its name.
void ItemClass(ResourceWriter& out, const ControlTemplate& c, const std::wstring& richEditClass)
{
    WORD atom = 0;
    switch (c.kind) {
    case ControlKind::DropDownList:
        atom = 0x0085;
        break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
        atom = 0x0080;
        break;
    case ControlKind::Edit:
    case ControlKind::MultiLineEdit:
        atom = 0x0081;
        break;
    case ControlKind::Label:
    case ControlKind::Icon:
        atom = 0x0082;
        break;
    case ControlKind::RichEdit:
        out.String(richEditClass);
        return;
    }
    out.Word(0xFFFF);
    out.Word(atom);
}

// A label's width comes from its text, measured once the font is known; the
// template holds a first guess of four units per character.
int TemplateWidth(const ControlTemplate& c)
{
    if (c.rect.w != 0) return c.rect.w;
    return static_cast<int>(WideFromUtf8(c.caption).size()) * 8;
}

} // namespace

std::vector<unsigned short> BuildDialogResource(const DialogTemplate& dialog,
                                                const std::wstring& richEditClass)
{
    ResourceWriter out;
    out.Dword(DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU |
              WS_MINIMIZEBOX);
    out.Dword(0);
    out.Word(static_cast<WORD>(dialog.controls.size()));
    out.Short(0);
    out.Short(0);
    out.Short(dialog.width);
    out.Short(dialog.height);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.String(WideFromUtf8(dialog.caption));
    out.Word(static_cast<WORD>(dialog.fontPoints));
    out.String(WideFromUtf8(dialog.fontFace));
    for (const ControlTemplate& c : dialog.controls) {
        out.AlignDword();
        out.Dword(ItemStyle(c));
        out.Dword(0);
        out.Short(c.rect.x);
        out.Short(c.rect.y);
        out.Short(TemplateWidth(c));
        out.Short(c.rect.h);
        out.Word(c.id != 0 ? static_cast<WORD>(c.id) : static_cast<WORD>(0xFFFF));
        ItemClass(out, c, richEditClass);
        out.String(c.kind == ControlKind::Icon ? std::wstring() : WideFromUtf8(c.caption));
        out.Word(0); // no creation data
    }
    return out.Take();
}
