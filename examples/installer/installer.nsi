; A product installer that runs the two osservices programs the way a driver
; installer does. Start from here: change the names below, add your own files.
;
;   makensis -DPROGRAMS=<folder with prepfolders.exe and language.exe> installer.nsi
;
; Optional defines: TARGET (x86-unicode, or amd64-unicode for 64-bit programs),
; COMPANY (the company short name, one plain folder name), OUTFILE, VERSION.

Unicode true

!ifndef PROGRAMS
  !error "Name the folder that holds prepfolders.exe and language.exe: -DPROGRAMS=..."
!endif
!ifndef TARGET
  !define TARGET x86-unicode
!endif
!ifndef COMPANY
  !define COMPANY acme
!endif
!ifndef VERSION
  !define VERSION 3.5.0
!endif
!ifndef OUTFILE
  !define OUTFILE acme-driver-${TARGET}.exe
!endif
!define PRODUCT "Acme Scanner Driver"

Target ${TARGET}
Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ShowInstDetails show

; A 64-bit installer carries 64-bit programs and installs them where 64-bit
; programs live; a 32-bit one goes to the 32-bit program folder.
!if ${TARGET} == amd64-unicode
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif

!include LogicLib.nsh

; --- Languages --------------------------------------------------------------
; The first language loaded is the fall-back when nothing else is chosen.
; English stands for every code language.exe does not name.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Dutch.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\French.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Italian.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\PortugueseBR.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Spanish.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\TradChinese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Czech.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Korean.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Turkish.nlf"

; The language's name as the install log shows it.
LangString LanguageName ${LANG_ENGLISH}      "English"
LangString LanguageName ${LANG_DUTCH}        "Dutch"
LangString LanguageName ${LANG_FRENCH}       "French"
LangString LanguageName ${LANG_GERMAN}       "German"
LangString LanguageName ${LANG_ITALIAN}      "Italian"
LangString LanguageName ${LANG_JAPANESE}     "Japanese"
LangString LanguageName ${LANG_PORTUGUESEBR} "Portuguese"
LangString LanguageName ${LANG_SPANISH}      "Spanish"
LangString LanguageName ${LANG_SIMPCHINESE}  "Chinese (simplified)"
LangString LanguageName ${LANG_TRADCHINESE}  "Chinese (traditional)"
LangString LanguageName ${LANG_CZECH}        "Czech"
LangString LanguageName ${LANG_KOREAN}       "Korean"
LangString LanguageName ${LANG_RUSSIAN}      "Russian"
LangString LanguageName ${LANG_TURKISH}      "Turkish"

Var LanguageCode   ; what language.exe returned (the whole exit code)
Var Log            ; handle of the install log

; --- Before any page: ask language.exe for the machine's language ----------
Function .onInit
  InitPluginsDir
  File "/oname=$PLUGINSDIR\language.exe" "${PROGRAMS}/language.exe"
  ClearErrors
  ExecWait '"$PLUGINSDIR\language.exe"' $LanguageCode
  ${If} ${Errors}
    StrCpy $LanguageCode "not run"
  ${EndIf}
  Call ChooseLanguage
FunctionEnd

; Maps language.exe's code to one of the languages loaded above.
Function ChooseLanguage
  ${Switch} $LanguageCode
    ${Case} 1000
      StrCpy $LANGUAGE ${LANG_DUTCH}
      ${Break}
    ${Case} 2000
      StrCpy $LANGUAGE ${LANG_FRENCH}
      ${Break}
    ${Case} 3000
      StrCpy $LANGUAGE ${LANG_GERMAN}
      ${Break}
    ${Case} 4000
      StrCpy $LANGUAGE ${LANG_ITALIAN}
      ${Break}
    ${Case} 5000
      StrCpy $LANGUAGE ${LANG_JAPANESE}
      ${Break}
    ${Case} 6000
      StrCpy $LANGUAGE ${LANG_PORTUGUESEBR}
      ${Break}
    ${Case} 7000
      StrCpy $LANGUAGE ${LANG_SPANISH}
      ${Break}
    ${Case} 8000
      StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
      ${Break}
    ${Case} 9000
      StrCpy $LANGUAGE ${LANG_TRADCHINESE}
      ${Break}
    ${Case} 9100
      StrCpy $LANGUAGE ${LANG_CZECH}
      ${Break}
    ${Case} 9200
      StrCpy $LANGUAGE ${LANG_KOREAN}
      ${Break}
    ${Case} 9300
      StrCpy $LANGUAGE ${LANG_RUSSIAN}
      ${Break}
    ${Case} 9400
      StrCpy $LANGUAGE ${LANG_TURKISH}
      ${Break}
    ${Default}
      StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndSwitch}
FunctionEnd

Page directory
Page instfiles

; --- The installation --------------------------------------------------------
Section "Install"
  ; $APPDATA is the common application-data folder from here on, the folder
  ; below which prepfolders.exe lays out the product's shared tree.
  SetShellVarContext all

  CreateDirectory "$INSTDIR"
  FileOpen $Log "$INSTDIR\install.log" w
  ${If} $Log == ""
    SetErrorLevel 2
    Abort "Cannot write $INSTDIR\install.log"
  ${EndIf}
  FileWrite $Log "${PRODUCT} ${VERSION} (${TARGET})$\r$\n"
  FileWrite $Log "language.exe exit status: $LanguageCode$\r$\n"
  FileWrite $Log "installer language: $LANGUAGE $(LanguageName)$\r$\n"

  ; 1. The programs, in a folder of their own.
  ${If} ${FileExists} "$INSTDIR\prepfolders.exe"
    StrCpy $0 "replaced"
  ${Else}
    StrCpy $0 "installed"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}/prepfolders.exe"
  File "${PROGRAMS}/language.exe"
  FileWrite $Log "programs: $0 in $INSTDIR$\r$\n"

  ; 2. The product's shared folders. prepfolders.exe always exits with 0, so
  ;    the installer looks for the folders itself.
  ${If} ${FileExists} "$APPDATA\${COMPANY}\common\*.*"
    StrCpy $1 "already present"
  ${Else}
    StrCpy $1 "created"
  ${EndIf}
  ClearErrors
  ExecWait '"$INSTDIR\prepfolders.exe" ${COMPANY}' $0
  ${If} ${Errors}
    StrCpy $0 "not run"
  ${EndIf}
  FileWrite $Log "prepfolders.exe ${COMPANY} exit status: $0$\r$\n"
  ${If} ${FileExists} "$APPDATA\${COMPANY}\common\*.*"
    FileWrite $Log "product folders: $APPDATA\${COMPANY} ($1)$\r$\n"
  ${Else}
    FileWrite $Log "product folders: missing $APPDATA\${COMPANY}\common$\r$\n"
    SetErrorLevel 3
  ${EndIf}

  FileClose $Log
SectionEnd
