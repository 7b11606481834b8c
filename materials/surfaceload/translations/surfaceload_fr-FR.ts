<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
    <context>
        <name>surfaceload::surfaceloadDlg</name>
        <message>
            <source>PBR Importer</source>
            <translation>Importateur PBR</translation>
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
            <translation>Importer des matériaux PBR</translation>
        </message>
        <message>
            <source>Select Material Library to Save To</source>
            <translation>Choisir la bibliothèque de matériaux où enregistrer</translation>
        </message>
        <message>
            <source>Zarn Material Libraries (*.zmt)</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Base Color / Albedo</source>
            <translation>Couleur de base / Albédo</translation>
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
            <translation>Métallicité</translation>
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
            <translation>Rugosité</translation>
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
            <translation>Brillance</translation>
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
            <translation>Émission</translation>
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
            <translation>Opacité</translation>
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
            <translation>Normale</translation>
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
            <translation>Déplacement</translation>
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
            <translation>Ignoré</translation>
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
            <translation>Matériau / Fichier</translation>
        </message>
        <message>
            <source>Interpretation</source>
            <translation>Interprétation</translation>
        </message>
        <message>
            <source>Import Textures or Change the Settings</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import Files....</source>
            <translation>Importer des fichiers....</translation>
        </message>
        <message>
            <source>Click here to select file(s). You can also drag/drop files into the window.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import Folder....</source>
            <translation>Importer un dossier....</translation>
        </message>
        <message>
            <source>Click here to select a folder. You can also drag/drop folders into the window. If the &amp;quot;Include Subfolders&amp;quot; is checked, these will also be searched.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Include Subfolders</source>
            <translation>Inclure les sous-dossiers</translation>
        </message>
        <message>
            <source>If checked and a folder is added, the subfolders to that folder are also added.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Clear List</source>
            <translation>Vider la liste</translation>
        </message>
        <message>
            <source>This clears the list.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Matched Materials / Textures:</source>
            <translation>Matériaux / textures trouvés :</translation>
        </message>
        <message>
            <source>Expand All</source>
            <translation>Tout développer</translation>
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
            <translation>Rechercher :</translation>
        </message>
        <message>
            <source>Delete Selected</source>
            <translation>Supprimer la sélection</translation>
        </message>
        <message>
            <source>Remove selected materials or textures from the list. Shortcut: Delete key.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Toggle Selected</source>
            <translation>Basculer la sélection</translation>
        </message>
        <message>
            <source>Toggle the checkmark on selected materials. Shortcut: Space bar.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Check All</source>
            <translation>Tout cocher</translation>
        </message>
        <message>
            <source>Check None</source>
            <translation>Tout décocher</translation>
        </message>
        <message>
            <source>Exceptions:</source>
            <translation>Exceptions :</translation>
        </message>
        <message>
            <source>Any exceptions, unknown maps, or things not matching any of the rules get listed here.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Populate Material Editor</source>
            <translation>Remplir l'éditeur de matériaux</translation>
        </message>
        <message>
            <source>When checked, if using Compact Material Editor, each imported material will be written to a material sample slot (which will overwrite materials that already exist in the material editor). If using Nodeboard Material Editor, a view named &amp;quot;PBR Importer&amp;quot; will be created and populated with the materials.&lt;br/&gt;</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Assign to Selection</source>
            <translation>Affecter à la sélection</translation>
        </message>
        <message>
            <source>Adds the created materials to the current selection. If multiple materials are selected they are assigned to the objects in a round-robin fashion. If more materials are selected than objects, teapot placeholders will be created to showcase the materials.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Physical Material</source>
            <translation>Matériau physique</translation>
        </message>
        <message>
            <source>PBR Material</source>
            <translation>Matériau PBR</translation>
        </message>
        <message>
            <source>What kind of material are we creating?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Create:</source>
            <translation>Créer :</translation>
        </message>
        <message>
            <source>Create 0 Material(s)</source>
            <translation>Créer 0 matériau(x)</translation>
        </message>
        <message>
            <source>Click this button to create materials from the materials/textures checked in the list above. The settings on the left define what happens with the imported materials.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Add to Material Library</source>
            <translation>Ajouter à la bibliothèque de matériaux</translation>
        </message>
        <message>
            <source>Add the imported materials to a Material Library file.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Import</source>
            <translation>Importer</translation>
        </message>
        <message>
            <source>Base Rules</source>
            <translation>Règles de base</translation>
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
            <translation>Extensions acceptées</translation>
        </message>
        <message>
            <source>Suffixes to Strip</source>
            <translation>Suffixes à retirer</translation>
        </message>
        <message>
            <source>Resolutions</source>
            <translation>Résolutions</translation>
        </message>
        <message>
            <source>Shading Component Rules</source>
            <translation>Règles des composants d'ombrage</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Paramètres</translation>
        </message>
        <message>
            <source>Create %1 Material(s)</source>
            <translation>Créer %1 matériau(x)</translation>
        </message>
        <message>
            <source>Select Files to Import</source>
            <translation>Choisir les fichiers à importer</translation>
        </message>
        <message>
            <source>Select Folder with Material(s)</source>
            <translation>Choisir le dossier des matériaux</translation>
        </message>
    </context>
</TS>
