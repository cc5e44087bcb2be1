/*
 * Gathers in one header the 64-bit ids that name the engine's interfaces, and the ids of the GUI
 * text attributes kept in binary vlx files. Each id is a constexpr, so every module that includes
 * this header compiles the values into its own code. A changed value therefore reaches only the
 * code that is rebuilt. Nothing here checks that two ids differ, so a new value must be compared
 * against every line by hand.
 */
#pragma once
#include "VLTypes.h"

// Every 64-bit interface id of the engine, in one place.
namespace vlx {

// A new interface gets a new constant here. Editing an existing value leaves every module built
// before the edit holding the old one.
constexpr u64 VLID_IVLFile = 0x00001AF4A8447A7Full;
constexpr u64 VLID_IVLUnitFactory = 0x00056362B7CA90A3ull;
constexpr u64 VLID_IVLSoundReader = 0x000B1FC16000719Dull;
constexpr u64 VLID_IVLThreadFactory = 0x0010AF6EB4B56817ull;
constexpr u64 VLID_IVLGraphicDevice = 0x001073513EE65C4Dull;
constexpr u64 VLID_IVLUnitCamera = 0x0012F65D84BA9C88ull;
constexpr u64 VLID_IVLUnit3DMirror = 0x001F6F0861F39BF9ull;
constexpr u64 VLID_IVLUnit3DFog = 0x0026DF79A357CBA2ull;
constexpr u64 VLID_IVLLog = 0x0014C75A69B3FF26ull;
constexpr u64 VLID_IVLInputDevice = 0x00171E0E7C1D3A1Aull;
constexpr u64 VLID_IVLUnit3D = 0x00183DF62DCE5FACull;
constexpr u64 VLID_IVLCore = 0x00186AEF9395174Cull;
constexpr u64 VLID_IVLDxtDecompressor = 0x001512C6F0E727B3ull;
constexpr u64 VLID_IVLGraphicDevice2D = 0x001CC35494804324ull;
constexpr u64 VLID_IVLDataResourceReader = 0x001DCC8EFB38A136ull;
constexpr u64 VLID_IVLUnitRef = 0x001E6D2FA69E8EBEull;
constexpr u64 VLID_IVLSerialize = 0x00205798BB3E348Cull;
constexpr u64 VLID_IVLSound = 0x00206AD13EEDA818ull;
constexpr u64 VLID_VLUnitRenderTarget = 0x00216D2922563B08ull;
constexpr u64 VLID_IVLUnitEmbeddable = 0x0022EC170B0ACA30ull;
constexpr u64 VLID_VLDSoundFX = 0x002EBCB763A3E9D6ull;
constexpr u64 VLID_IVLUnitShader = 0x00023C69ADB8BE04ull;
constexpr u64 VLID_IVLUnitDisplay2D = 0x0023B74E97E5B864ull;
constexpr u64 VLID_IVLInput = 0x0024904EF642BD10ull;
constexpr u64 VLID_IVLSpritePak = 0x002837C82BAAC16Cull;
constexpr u64 VLID_IVLProperties = 0x0029406162D0EE20ull;
constexpr u64 VLID_IVLModules = 0x002BA197F2C0C708ull;
constexpr u64 VLID_IVLBink = 0x003000051A903AE8ull;
constexpr u64 VLID_IVLSoundDevice = 0x00300EF186FDEF1Eull;
constexpr u64 VLID_IVL3D = 0x00314547F5CC0A04ull;
constexpr u64 VLID_IVLUnitMesh = 0x0035E1E5BA898A3Aull;
// This line and VLID_IVLUnitShader above break the otherwise rising order of values. The order of
// the lines has no effect on the constants, so a new id may go anywhere in the list.
constexpr u64 VLID_IVLMeshAnimationListener = 0x002C84A683E03010ull;
constexpr u64 VLID_IVLUnitSound = 0x0038B8D6CD240C80ull;
constexpr u64 VLID_IVLUnit = 0x0038BD6B92D85F7Cull;
constexpr u64 VLID_IVLPakFile = 0x003922621C55A55Aull;
constexpr u64 VLID_IVLCutscene = 0x003909B4CD188F8Eull;
constexpr u64 VLID_IVLUnitSprite = 0x0039DA3F283D2F50ull;
constexpr u64 VLID_IVLUnitParticleEmitter = 0x0039DA3FF34D2F50ull;
constexpr u64 VLID_IVLGraphic = 0x0039DE0A2D3875B8ull;
constexpr u64 VLID_IVLUnitSpriteExternal = 0x003AFEEBEE564E80ull;
constexpr u64 VLID_IVLLua = 0x003B55E85A858798ull;
constexpr u64 VLID_IVLImageReader = 0x003C676040295766ull;
constexpr u64 VLID_IVLGUIFont = 0x003E8FC31AFF706Cull;
constexpr u64 VLID_IVLSceneManager = 0x0040EE3E83BC0F88ull;
constexpr u64 VLID_IVLUnit2D = 0x0041BA241814D83Cull;
constexpr u64 VLID_IVLRandom = 0x00423DDEF236AE48ull;
constexpr u64 VLID_VLTriangulation = 0x004245B444B7760Cull;
constexpr u64 VLID_IVLMesh = 0x004798C0FA4AD274ull;
constexpr u64 VLID_IVLCPU = 0x00482D4ED7A58350ull;
constexpr u64 VLID_IVLUnitFader = 0x0049867BC3199018ull;
constexpr u64 VLID_IVLUnitLayer = 0x0049E597EF8EB8C0ull;
constexpr u64 VLID_IVLDSound = 0x005215D5938152ACull;
constexpr u64 VLID_IVLSoundManager = 0x0053DEC6977FDA68ull;
constexpr u64 VLID_IVLUnitDisplay3D = 0x00574784ECDD7338ull;
constexpr u64 VLID_IVLImageUtils = 0x00581A4C55BFE32Cull;
constexpr u64 VLID_IVLUnitRect = 0x00581FB7A4820DC0ull;
constexpr u64 VLID_IVLGraphicDevice3D = 0x005CCA0841EA41A8ull;
constexpr u64 VLID_IVLTriangulation = 0x005D22F7E34FADF0ull;
constexpr u64 VLID_IVLIniFileFactory = 0x005DFF81C8064614ull;
constexpr u64 VLID_IVLUnitExternal = 0x0062457AC65DC250ull;
constexpr u64 VLID_IVLUnitArea = 0x00659ED1CBD12238ull;
constexpr u64 VLID_IVLGUIText = 0x006A69E86875B670ull;
constexpr u64 VLID_IVLSceneCollisionManager = 0x006C48EA751B07C0ull;
constexpr u64 VLID_IVLResourceManager = 0x006CA719518768F4ull;
constexpr u64 VLID_IVLParticleManager = 0x025DFF81F8064614ull;
// The graphic device's texture limits: an id of this engine's own, apart from
// the device's faces so that their slots stay as they are.
constexpr u64 VLID_IVLTextureLimits = 0x0031A7C4E2D95B17ull;
// Whether the program is quitting, for long loads in the modules: an id of
// this engine's own.
constexpr u64 VLID_IVLQuitState = 0x0060D77A3C1C1E3Full;

// Attribute ids of the GUI text classes, and the second id under which a
// GUIUnicodeText keeps its sprite colour ("CompatibilityColor"). They are
// stored in binary vlx files: never change them.
constexpr u64 VLID_ATTR_GUIText_Font = 0x0035383DEB14F88Dull;
// GUIText and GUIUnicodeText have separate ids even for attributes of the same name, such as
// AutoDimension, Scale, LineSpacing, Alignment and WordWrap. An id is never shared between the two
// classes.
constexpr u64 VLID_ATTR_GUIText_AutoDimension = 0x003F5D5E52EFC214ull;
constexpr u64 VLID_ATTR_GUIText_Text = 0x001EB2CB18AE1F80ull;
constexpr u64 VLID_ATTR_GUIText_Page = 0x0018BA2136260080ull;
constexpr u64 VLID_ATTR_GUIText_Color = 0x002C8A397F658CC5ull;
constexpr u64 VLID_ATTR_GUIText_Scale = 0x0036587569B24279ull;
constexpr u64 VLID_ATTR_GUIText_CharSpacing = 0x001B1F149D220E3Dull;
constexpr u64 VLID_ATTR_GUIText_LineSpacing = 0x001A672913EA59AEull;
constexpr u64 VLID_ATTR_GUIText_FixedWidth = 0x00362462BE826450ull;
constexpr u64 VLID_ATTR_GUIText_Alignment = 0x001500BD61020ACFull;
constexpr u64 VLID_ATTR_GUIText_WordWrap = 0x00246513EE30F529ull;
// The GUIUnicodeText ids begin here. This class has CharSize, TextFile and AutoScale ids that
// GUIText lacks, and it has no Text, Page, Color, CharSpacing or FixedWidth id.
constexpr u64 VLID_ATTR_GUIUnicodeText_AutoDimension = 0x0002B6364FBB27F0ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_Scale = 0x001DDA78BBBAA739ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_LineSpacing = 0x001723089AD92ACFull;
constexpr u64 VLID_ATTR_GUIUnicodeText_Alignment = 0x0012438733D8BF02ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_WordWrap = 0x002D09AB3D9FD026ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_CharSize = 0x0015F05A980472A6ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_TextFile = 0x001D909D2C20B6A5ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_Font = 0x00200706B7FFBF1Dull;
constexpr u64 VLID_ATTR_GUIUnicodeText_AutoScale = 0x001C323B70259C42ull;
constexpr u64 VLID_ATTR_GUIUnicodeText_CompatibilityColor = 0x0026C193F5C3D8CCull;

} // namespace vlx
