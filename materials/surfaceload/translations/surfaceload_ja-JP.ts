<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
    <context>
        <name>surfaceload::surfaceloadDlg</name>
        <message>
            <source>PBR Importer</source>
            <translation>PBR インポーター</translation>
        </message>
        <message>
            <source>More materials imported than selected objects. Create teapot placeholders?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>More than 24 materials created. Only the first 24 populate the Compact Material Editor. Ok?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>The material library %1 could not be saved.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import PBR Materials</source>
            <translation>PBR マテリアルをインポート</translation>
        </message>
        <message>
            <source>Select Material Library to Save To</source>
            <translation>保存先のマテリアル ライブラリを選択</translation>
        </message>
        <message>
            <source>Zarn Material Libraries (*.zmt)</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Base Color / Albedo</source>
            <translation>ベース カラー / アルベド</translation>
        </message>
        <message>
            <source>albedo
diffuse
basecolor
color
col</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a diffuse/base color component.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Metalness</source>
            <translation>メタリック</translation>
        </message>
        <message>
            <source>metal
metalness
metallic
met</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a metalness component.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Roughness</source>
            <translation>粗さ</translation>
        </message>
        <message>
            <source>rgh
rough
roughness</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a roughness component.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Glossiness</source>
            <translation>光沢</translation>
        </message>
        <message>
            <source>gloss
glossiness</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a glossiness component.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Emission</source>
            <translation>放射</translation>
        </message>
        <message>
            <source>emit
emission</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as an emission component.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>AO</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>ao
ambientocclusion</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as ambient occlulsion.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Opacity</source>
            <translation>不透明度</translation>
        </message>
        <message>
            <source>opacity
opaque
opac</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as opacity.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Normal</source>
            <translation>法線</translation>
        </message>
        <message>
            <source>normal
norm
nrml
nrm
normal-dx
nm</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a normal map.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Displacement</source>
            <translation>ディスプレイスメント</translation>
        </message>
        <message>
            <source>displacement
disp
height</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>treat it as a displacement map.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Ignored</source>
            <translation>無視</translation>
        </message>
        <message>
            <source>bump
preview</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>ignore the file.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>After stripping any suffixes, if the end of what remains matches this, </source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Material / File</source>
            <translation>マテリアル / ファイル</translation>
        </message>
        <message>
            <source>Interpretation</source>
            <translation>解釈</translation>
        </message>
        <message>
            <source>Import Textures or Change the Settings</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import Files....</source>
            <translation>ファイルをインポート....</translation>
        </message>
        <message>
            <source>Click here to select file(s). You can also drag/drop files into the window.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import Folder....</source>
            <translation>フォルダをインポート....</translation>
        </message>
        <message>
            <source>Click here to select a folder. You can also drag/drop folders into the window. If the &amp;quot;Include Subfolders&amp;quot; is checked, these will also be searched.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Include Subfolders</source>
            <translation>サブフォルダを含める</translation>
        </message>
        <message>
            <source>If checked and a folder is added, the subfolders to that folder are also added.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Clear List</source>
            <translation>リストをクリア</translation>
        </message>
        <message>
            <source>This clears the list.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Matched Materials / Textures:</source>
            <translation>一致したマテリアル / テクスチャ:</translation>
        </message>
        <message>
            <source>Expand All</source>
            <translation>すべて展開</translation>
        </message>
        <message>
            <source>When checked, expands each material to reveal the subcomponents.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Shows the result of parsing files/and folder as materials and the textures used to define them. Select the textures to be used and click the &amp;quot;Create Materials from List&amp;quot; button.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Find:</source>
            <translation>検索:</translation>
        </message>
        <message>
            <source>Delete Selected</source>
            <translation>選択を削除</translation>
        </message>
        <message>
            <source>Remove selected materials or textures from the list. Shortcut: Delete key.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Toggle Selected</source>
            <translation>選択を切り替え</translation>
        </message>
        <message>
            <source>Toggle the checkmark on selected materials. Shortcut: Space bar.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Check All</source>
            <translation>すべてチェック</translation>
        </message>
        <message>
            <source>Check None</source>
            <translation>チェックを外す</translation>
        </message>
        <message>
            <source>Exceptions:</source>
            <translation>例外:</translation>
        </message>
        <message>
            <source>Any exceptions, unknown maps, or things not matching any of the rules get listed here.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Populate Material Editor</source>
            <translation>マテリアル エディタに配置</translation>
        </message>
        <message>
            <source>When checked, if using Compact Material Editor, each imported material will be written to a material sample slot (which will overwrite materials that already exist in the material editor). If using Nodeboard Material Editor, a view named &amp;quot;PBR Importer&amp;quot; will be created and populated with the materials.&lt;br/&gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Assign to Selection</source>
            <translation>選択に割り当て</translation>
        </message>
        <message>
            <source>Adds the created materials to the current selection. If multiple materials are selected they are assigned to the objects in a round-robin fashion. If more materials are selected than objects, teapot placeholders will be created to showcase the materials.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Physical Material</source>
            <translation>フィジカル マテリアル</translation>
        </message>
        <message>
            <source>PBR Material</source>
            <translation>PBR マテリアル</translation>
        </message>
        <message>
            <source>What kind of material are we creating?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Create:</source>
            <translation>作成:</translation>
        </message>
        <message>
            <source>Create 0 Material(s)</source>
            <translation>0 個のマテリアルを作成</translation>
        </message>
        <message>
            <source>Click this button to create materials from the materials/textures checked in the list above. The settings on the left define what happens with the imported materials.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Add to Material Library</source>
            <translation>マテリアル ライブラリに追加</translation>
        </message>
        <message>
            <source>Add the imported materials to a Material Library file.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import</source>
            <translation>インポート</translation>
        </message>
        <message>
            <source>Base Rules</source>
            <translation>基本ルール</translation>
        </message>
        <message>
            <source>exr
jpg
png
exr
tga
tif</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>These are the extensions considered. Any file with any other extensions will simply be ignored.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>_acescg
_raw
</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>These are suffixes of the file names that are stripped off before matching with the various shading component. This is for the case when there are additional suffixes that are not related to the shading component, like for example color space names or similar.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>1k
2k
3k
4k
6k
8k
10k
12k
16k</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>These tokens are considered resolutions. If multiple textures are found with only these differing, separate materials will be built.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Accepted Extensions</source>
            <translation>使用できる拡張子</translation>
        </message>
        <message>
            <source>Suffixes to Strip</source>
            <translation>取り除くサフィックス</translation>
        </message>
        <message>
            <source>Resolutions</source>
            <translation>解像度</translation>
        </message>
        <message>
            <source>Shading Component Rules</source>
            <translation>シェーディング コンポーネントのルール</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>設定</translation>
        </message>
        <message>
            <source>Create %1 Material(s)</source>
            <translation>%1 個のマテリアルを作成</translation>
        </message>
        <message>
            <source>Select Files to Import</source>
            <translation>インポートするファイルを選択</translation>
        </message>
        <message>
            <source>Select Folder with Material(s)</source>
            <translation>マテリアルのあるフォルダを選択</translation>
        </message>
    </context>
</TS>
