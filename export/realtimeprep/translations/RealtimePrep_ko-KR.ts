<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>출력</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>애니메이션</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>셸 재질</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>애니메이션 클립 사용</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>내보내기:</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>베이크된 재질</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>원본 재질</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>고급 설정</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>뷰어:</translation>
    </message>
</context>
</TS>
