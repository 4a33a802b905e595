#!/usr/bin/env python3
"""Writes the display-mode seeds of fuzz_scene_preview into this folder.

Every seed is one frame of the same small scene: a grey ground (slightly
translucent), a box whose faces carry texture coordinates and the sample's
checker map (material "checker"), and a panel with the checker as its
reflection map and a transparency map (material "chrome"), seen from above
and in front, lit by an infinite light that casts shadows (a 64 x 64 map).
The maps are those of the sample's Voriz folder, which the target copies
beside the scene.

- mode-WORD.pz3: the document's displayMode WORD, for each of the words the
  doc block reads, and SHADED; mode-SILHOUETTE-depth-cued.pz3 with
  "depthCue 1" as well.
- figure-own-mode.pz3: a document SHADED, and the box and the panel as the
  body parts of a figure whose own mode is TEXTURESHADED (its materials
  hold the maps); the box is on USEPARENT, the panel CARTOONNOLINE.
- prop-own-mode.pz3: a document WIREFRAME whose box is TEXTURESHADED and
  whose panel is SKETCHSHADED.

Run it again after changing it: python3 make-seeds.py
"""
import os

DOC_MODES = ['WIREFRAME', 'BACKFACE', 'EDGESONLY', 'SILHOUETTE', 'HIDLINE', 'SKETCHSHADED', 'TEXTURESHADED',
             'FLATSHADED', 'SHADEDOUTLINE', 'SMOOTHSHADE', 'SMOOTHLINED', 'FLATLINED', 'CARTOONNOLINE', 'SHADED']

CHECKER = ':Runtime:textures:Sample:Shirt.bmp'
TRANSPARENCY = ':Runtime:textures:Sample:HatTrans.bmp'
BUMP = ':Runtime:textures:Sample:PantsBump.bmp'


def channel(kind, name, value):
    return f'''\t\t{kind} {name}
\t\t\t{{
\t\t\tname {name}
\t\t\tinitValue {value}
\t\t\thidden 0
\t\t\tforceLimits 0
\t\t\tmin -100000
\t\t\tmax 100000
\t\t\ttrackingScale 1
\t\t\tkeys
\t\t\t\t{{
\t\t\t\tstatic  0
\t\t\t\tk  0  {value}
\t\t\t\tsl  1
\t\t\t\tspl
\t\t\t\tsm
\t\t\t\t}}
\t\t\t}}
'''


def channels(*entries):
    return '\tchannels\n\t\t{\n' + ''.join(channel(*e) for e in entries) + '\t\t}\n'


def map_line(keyword, path):
    return f'\t\t{keyword} "{path}"\n\t\t\t0 0\n' if path else f'\t\t{keyword} NO_MAP\n'


def material(name, kd, t_max=0, texture=None, bump=None, reflection=None, transparency=None):
    return (f'\tmaterial {name}\n\t\t{{\n\t\tKdColor {kd} 1\n\t\tKaColor 0.1 0.1 0.1 1\n\t\tKsColor 0.3 0.3 0.3 1\n'
            f'\t\tTextureColor 1 1 1 1\n\t\tReflectionColor 1 1 1 1\n\t\tNsExponent 30\n'
            f'\t\ttMin 0\n\t\ttMax {t_max}\n\t\ttExpo 0.6\n\t\tbumpStrength 1\n'
            + map_line('textureMap', texture) + map_line('bumpMap', bump)
            + map_line('reflectionMap', reflection) + map_line('transparencyMap', transparency) + '\t\t}\n')


GREY = material('grey', '0.8 0.8 0.8', t_max=0.3)
CHECKER_MATERIAL = material('checker', '1 1 1', texture=CHECKER, bump=BUMP)
CHROME = material('chrome', '0.6 0.7 0.9', t_max=0.5, reflection=CHECKER, transparency=TRANSPARENCY)

MAPPED = ('0 0', '1 0', '1 1', '0 1')


def mesh(material, vertices, faces, tverts=()):
    """A geomCustom body; with texture vertices every face's corner k takes
    texture vertex k + 1."""
    corners = sum(len(f) for f in faces)
    lines = [f'numbVerts {len(vertices)}', f'numbTVerts {len(tverts)}', f'numbTSets {corners if tverts else 0}',
             f'numbElems {len(faces)}', f'numbSets {corners}']
    lines += [f'v {v}' for v in vertices] + [f'vt {t}' for t in tverts] + [f'usemtl {material}']
    for face in faces:
        lines.append('f ' + ' '.join(f'{i}/{k + 1}' if tverts else f'{i}' for k, i in enumerate(face)))
    return ''.join(f'\t\t{line}\n' for line in lines)


GROUND_MESH = mesh('grey', ['-2 0 -2', '-2 0 2', '2 0 2', '2 0 -2'], [(1, 2, 3, 4)])
# A box from (-0.5, 0, -0.5) to (0.5, 1, 0.5), every face mapped on the whole
# picture.
BOX_MESH = mesh('checker', ['-0.5 0 -0.5', '0.5 0 -0.5', '0.5 1 -0.5', '-0.5 1 -0.5',
                            '-0.5 0 0.5', '0.5 0 0.5', '0.5 1 0.5', '-0.5 1 0.5'],
                [(1, 4, 3, 2), (5, 6, 7, 8), (1, 2, 6, 5), (4, 8, 7, 3), (1, 5, 8, 4), (2, 3, 7, 6)], MAPPED)
# A panel beside the box, facing the camera, mapped the same way.
PANEL_MESH = mesh('chrome', ['0.75 0 0.3', '1.45 0 0.3', '1.45 1.2 0.1', '0.75 1.2 0.1'], [(1, 2, 3, 4)], MAPPED)

HEADER = '''{
version
\t{
\tnumber 4.2
\t}
movieInfo
\t{
\tnumFrames 1
\tcurrentFrame 0
\tframesPerSec 30
\t}
actor UNIVERSE
\t{
\ton
\t}
'''

CAMERA_AND_LIGHT = ('camera MAIN_CAMERA\n\t{\n\tname Main Camera\n\ton\n\tparent UNIVERSE\n'
                    + channels(('focal', 'focal', 40), ('rotateX', 'xrot', -30), ('translateY', 'ytran', 2.5),
                               ('translateZ', 'ztran', 4))
                    + '\t}\ncamera SHADOW_CAM\n\t{\n\tcameraModel depth\n\t}\n'
                    + 'light LIGHT_1\n\t{\n\tname Light 1\n\ton\n\tparent UNIVERSE\n\tlightType 0\n\tlightOn 1\n'
                    + '\tdoShadow 1\n\tdepthMapSize 64\n\tdepthCamera SHADOW_CAM\n'
                    + channels(('rotateX', 'xrot', -60), ('rotateY', 'yrot', 30))
                    + '\t}\ncamera SHADOW_CAM\n\t{\n\tname Shadow Cam\n\ton\n\thidden 1\n\tcameraModel depth\n'
                    + '\tparent LIGHT_1\n\t}\n')


def geometry(kind, name, mesh):
    return f'{kind} {name}\n\t{{\n\tgeomCustom\n\t\t{{\n{mesh}\t\t}}\n\t}}\n'


def section(kind, name, parent, mode=None, materials=()):
    text = f'{kind} {name}\n\t{{\n\tname {name}\n\ton\n\tcastsShadow 1\n\tparent {parent}\n'
    if mode:
        text += f'\tdisplayMode {mode}\n'
    if materials:
        text += '\tcustomMaterial 1\n' + ''.join(materials)
    return text + '\t}\n'


def doc(mode, actors, extra=''):
    lines = ''.join(f'\taddActor {a}\n' for a in actors)
    return (f'doc\n\t{{\n\tdisplayMode {mode}\n{extra}{lines}\taddCamera MAIN_CAMERA\n\taddCamera SHADOW_CAM\n'
            '\taddLight LIGHT_1\n\trootActor UNIVERSE\n\tuseCamera MAIN_CAMERA\n\t}\n}\n')


def props_scene(doc_mode, box_mode=None, panel_mode=None, doc_extra=''):
    return (HEADER + geometry('prop', 'ground', GROUND_MESH) + section('prop', 'ground', 'UNIVERSE', None, [GREY])
            + geometry('prop', 'box', BOX_MESH)
            + section('prop', 'box', 'UNIVERSE', box_mode, [CHECKER_MATERIAL])
            + geometry('prop', 'panel', PANEL_MESH)
            + section('prop', 'panel', 'UNIVERSE', panel_mode, [CHROME])
            + CAMERA_AND_LIGHT + doc(doc_mode, ['UNIVERSE', 'ground', 'box', 'panel'], doc_extra))


def figure_scene():
    figure = ('figure\n\t{\n\tname Boxes\n\troot box\n\taddChild panel\n\t\tbox\n\tdisplayOn 1\n'
              '\tdisplayMode TEXTURESHADED\n' + CHECKER_MATERIAL + CHROME + '\t}\n')
    return (HEADER + geometry('prop', 'ground', GROUND_MESH) + section('prop', 'ground', 'UNIVERSE', None, [GREY])
            + geometry('actor', 'box', BOX_MESH) + geometry('actor', 'panel', PANEL_MESH)
            + section('actor', 'box', 'UNIVERSE', 'USEPARENT') + section('actor', 'panel', 'box', 'CARTOONNOLINE')
            + CAMERA_AND_LIGHT + figure + doc('SHADED', ['UNIVERSE', 'ground']))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    seeds = {f'mode-{m}.pz3': props_scene(m) for m in DOC_MODES}
    seeds['mode-SILHOUETTE-depth-cued.pz3'] = props_scene('SILHOUETTE', doc_extra='\tdepthCue 1\n')
    seeds['figure-own-mode.pz3'] = figure_scene()
    seeds['prop-own-mode.pz3'] = props_scene('WIREFRAME', box_mode='TEXTURESHADED', panel_mode='SKETCHSHADED')
    for name, text in seeds.items():
        with open(os.path.join(folder, name), 'w', newline='\n') as out:
            out.write(text)


if __name__ == '__main__':
    main()
