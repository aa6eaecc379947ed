; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of Device List: a 64-bit, Unicode NSIS installer, made by scripts/windows/package.sh
; with Debian's makensis:
;
;   makensis -DVERSION=x.y.z -DFOLDER=/path/devicelist-x.y.z -DFILES=/path/files.nsh
;            -DOUTFILE=/path/devicelist-x.y.z-win64-setup.exe [-DICON=/path/devicelist.ico] devicelist.nsi
;
; FOLDER is the program's folder (scripts/windows/gather.sh). FILES is made from that folder's listing and
; holds two macros: InstallFiles (SetOutPath and File for each of its files) and RemoveFiles (Delete for
; each file, then RMDir for each of its sub-folders, deepest first). The uninstaller thus removes the files
; and folders the installer put there and nothing else: a folder chosen for the install that held files of
; the user keeps them, and is removed only when it is left empty.
;
; Installed: the folder's files in "$PROGRAMFILES64\Device List" (or the folder chosen), uninstall.exe
; beside them, "Device List" in the Start menu of all users, and the uninstall entry
; HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DeviceList (64-bit view). /S installs and
; uninstalls silently; /D=FOLDER (last on the command line) chooses the folder.

!ifndef VERSION | FOLDER | FILES | OUTFILE
  !error "VERSION, FOLDER, FILES and OUTFILE must be defined (-D); scripts/windows/package.sh does it"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "Device List"
!define PUBLISHER "Quorvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DeviceList"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GNU General Public License, version 3 or later"

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include "${FILES}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FOLDER}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; The stub is 64-bit, so nothing is redirected; the view is set all the same, for the registry.
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Device List" SecProgram
  SectionIn RO
  ; An earlier install: its own uninstaller removes its files first (in place, _?=), so that files the
  ; new version no longer has do not stay behind unlisted.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    DetailPrint "Removing the installed version from $0"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !insertmacro InstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The start folder of the shortcut is the program's folder.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\devicelist.exe" "" "$INSTDIR\devicelist.exe" 0 SW_SHOWNORMAL "" \
    "Quorvel device catalogue: devices, adapters, boards and packages"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the folder holds is not ours.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
